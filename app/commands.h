#pragma once
// The program's commands. Each returns the exit status: 0 success, 1 a run that failed
// (an output that could not be written), 2 a bad command line or input file. Faults go to
// standard error as "tressor: FILE: WHERE: WHAT". Inputs are read with ReadInputFile
// (host/base/input_file.h), outputs written with OutputFile (host/base/output_file.h); "-" is standard
// input or output. What a command does not expect is handled at its edge (command_edge.h).

#include <optional>
#include <string>
#include <utility>

#include "app/export/result_writers.h"
#include "host/base/time.h"

namespace tressor {

struct InputError;

enum class OutputFormat { Json, Svg, Obj };

// The kind of SVG picture: the viewer's top view, or artwork (app/export/art_writer.h).
enum class SvgStyle { View, Art };

// How pictures are drawn.
struct PictureOptions {
  bool overlays = true;  // the path and the key and selected copies as layers
  int width = 1024;      // pixels
  SvgStyle style = SvgStyle::View;
};

struct BuildOptions {
  std::string scene;
  std::string output;  // empty or "-": standard output
  std::optional<OutputFormat> format;  // from the output's extension when not given (then .json .svg .obj only)
  std::optional<long long> ticks;
  std::optional<double> frame;
  std::string save;  // the host's scene file of the built scene, written together with the output
  PictureOptions picture;
  bool matchKnots = false;  // every Tressor's sources prepared (app/match_knots.h)
};

// How the pictures of frames are framed: all alike, around the union of every frame's
// drawing from --from to --to (a sequence that stacks into a video without zooming), each
// around its own, or all around a box given in world units (app/view_option.h).
enum class FrameView { Union, Each, Box };
struct Framing {
  FrameView view = FrameView::Union;
  ViewBounds box;  // with FrameView::Box: not empty, finite
};

struct FramesOptions {
  std::string scene;
  double from = 0, to = 0;
  std::string outDir;
  std::optional<OutputFormat> format;
  PictureOptions picture;
  Framing framing;
  // Shard `shard` of `shards` (1-based): only the frames F with (F - from) mod shards equal
  // to shard - 1, so that `shards` runs together write the files of one run.
  long long shard = 1, shards = 1;
  bool matchKnots = false;  // every Tressor's sources prepared (app/match_knots.h)
  // Worker processes, 1 to kMostJobs, or 0: as many as the usable cores, fewer for a small
  // run (app/frames_workers.h). 1 runs the frames in this process; more fork up to that many
  // processes (app/worker_processes.h), as many as the frames and the memory budget allow,
  // so the caller must be a process with no other thread. The files are the same whatever
  // the count.
  unsigned jobs = 1;
};
inline constexpr unsigned kMostJobs = 1024;

struct AnimateOptions {
  std::string scene;
  double from = 0, to = 0;
  std::string output;  // empty or "-": standard output
  PictureOptions picture;
  Framing framing;  // union or a box: one picture has one view
  bool matchKnots = false;  // every Tressor's sources prepared (app/match_knots.h)
};

// "K/N" with 1 <= K <= N <= 10^6 as (K, N); nullopt for anything else.
std::optional<std::pair<long long, long long>> ParseShard(const std::string& text);

// The output and the scene file are written only when both succeed: each is complete
// before either takes its name.
int RunBuild(const BuildOptions& o);
// Writes a file per frame and ends with "tressor: wrote N files to DIR/" on standard error.
// Pictures with the union view are framed in a first pass over every frame from --from to
// --to (a shard's too, so that shards frame alike), before any file is written. With more
// than one job the run's first frame is built first, in this process, to choose the
// workers by.
int RunFrames(const FramesOptions& o);
// One picture (SVG) that plays the frames from --from to --to at the scene's frame rate and
// loops, framed by the union view or the box. Every frame is built in a first pass before anything is
// written, so that a frame that fails leaves no output.
int RunAnimate(const AnimateOptions& o);
int RunDemo(const std::string& output);

enum class ParamsFormat { Text, Json, Markdown };

// Prints the parameter table of a Tressor (app/param_table.h) to standard output.
int RunParams(ParamsFormat format);

struct ReplayOptions {
  std::string scene;
  std::string script;
  std::string output;  // empty: standard output
};

// Replays a script of JSON lines on the scene and writes the states it records. A line that
// cannot be carried out stops the run with status 2 ("tressor: SCRIPT: line N: WHAT") and
// no output is written.
int RunReplay(const ReplayOptions& o);

// What a command opened: the frame rate counts for --frame and frames.
struct OpenedScene {
  double frameRate = 30.0;
  TimeValue time = 0;
};

// Opens a scene file (JSON) or a scene saved by the host into the host, told apart by the
// first bytes: anything that does not start like a saved scene is read as JSON. With
// `matchKnots` every Tressor of a scene file has its sources prepared (app/match_knots.h);
// a saved scene, which holds its sources as they were saved, is then refused. With `artwork`
// the SVG sources' presentation is read too (app/scene_art.h; a saved scene has none).
// Throws InputError naming the file.
OpenedScene OpenSceneFile(const std::string& path, bool matchKnots = false, bool artwork = false);
// The error's message on standard error; status 2.
int ReportInputError(const InputError& e);

}  // namespace tressor
