#include "app/commands.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "app/command_line.h"
#include "app/demo_scene.h"
#include "app/export/art_writer.h"
#include "app/export/parallel_pieces.h"
#include "app/export/result_writers.h"
#include "app/frames_workers.h"
#include "app/input_error.h"
#include "app/memory_option.h"
#include "app/object_report.h"
#include "app/param_table.h"
#include "app/replay/script.h"
#include "app/scene_art.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "app/worker_processes.h"
#include "host/base/input_file.h"
#include "host/base/memory_budget.h"
#include "host/base/output_file.h"
#include "host/base/worker_pool.h"
#include "host/interface/core_interface.h"
#include "host/io/scene_file.h"

namespace tressor {

namespace {

constexpr double kDefaultFrameRate = 30.0;

// The name an input or output is shown by in messages: "-" is standard input or output.
std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }
std::string OutputName(const std::string& path) { return path == "-" ? "standard output" : path; }

std::string ReadFile(const std::string& path) {
  std::string bytes, error;
  if (!ReadInputFile(path, bytes, &error)) throw InputError(InputName(path), "file", error);
  return bytes;
}

const char* Extension(OutputFormat f) {
  switch (f) {
    case OutputFormat::Svg: return ".svg";
    case OutputFormat::Obj: return ".obj";
    default: return ".json";
  }
}

// A picture of the command line's options: without overlays, it is the shapes alone, with
// no background, grid or caption either.
// Artwork is the shapes alone too, and its picture frames them alone.
SvgOptions PictureSvg(const PictureOptions& picture) {
  SvgOptions svg;
  svg.art = picture.style == SvgStyle::Art;
  svg.overlays = svg.background = svg.grid = svg.caption = picture.overlays && !svg.art;
  svg.width = picture.width;
  return svg;
}

// `r` is the build of the current scene: artwork asks the scene for its sources.
void Write(OutputBuffer& out, const BuildResult& r, OutputFormat f, const SvgOptions& svg) {
  switch (f) {
    case OutputFormat::Json: WriteResultJson(out, r); break;
    case OutputFormat::Svg:
      if (svg.art) WriteArtSvg(out, r, ArtworkOf(r), svg);
      else WriteResultSvg(out, r, svg);
      break;
    case OutputFormat::Obj: WriteResultObj(out, r); break;
  }
}

// Outputs, through OutputFile (host/base/output_file.h). Each step that fails reports
// "tressor: PATH: write: WHY" and gives false.
bool WriteFailed(const std::string& path, const std::string& why) {
  std::cerr << "tressor: " << OutputName(path) << ": write: " << why << "\n";
  return false;
}

bool Open(OutputFile& file, const std::string& path) {
  std::string error;
  return file.Open(path, &error) || WriteFailed(path, error);
}

// A file synced at the end has the disk write it as it goes, every block, so that the sync
// waits for the last of it only; the hint is given aside, not by the thread that writes.
constexpr uint64_t kWritebackStep = uint64_t{1} << 20;

// Writes into an open file and hands everything over, to be finished and committed.
bool Fill(OutputFile& file, const std::string& path, const std::function<void(OutputBuffer&)>& write) {
  OutputBuffer out(file.Stream());
  if (!file.InPlace()) out.EveryDelivered(kWritebackStep, [&file] { file.StartWritebackAside(); });
  write(out);
  std::string error;
  if (!out.Flush()) return WriteFailed(path, std::strerror(out.Error()));
  return file.Flush(&error) || WriteFailed(path, error);
}

// Outputs that take their names together (OutputGroup), with the paths to name them by.
class Outputs {
 public:
  void Add(std::unique_ptr<OutputFile> file, const std::string& path) {
    group_.Add(std::move(file));
    paths_.push_back(path);
  }
  size_t Size() const { return group_.Size(); }
  bool Finish() { return Done(group_.Finish(&error_, &failed_)); }
  bool Commit() {
    const bool ok = Done(group_.Commit(&error_, &failed_));
    paths_.clear();
    return ok;
  }

 private:
  bool Done(bool ok) {
    if (ok) return true;
    WriteFailed(paths_.at(failed_), error_);
    paths_.clear();
    return false;
  }
  OutputGroup group_;
  std::vector<std::string> paths_;
  std::string error_;
  size_t failed_ = 0;
};

// An output written on its own.
bool Emit(const std::string& path, const std::function<void(OutputBuffer&)>& write) {
  auto file = std::make_unique<OutputFile>();
  if (!Open(*file, path) || !Fill(*file, path, write)) return false;
  Outputs outputs;
  outputs.Add(std::move(file), path);
  return outputs.Commit();
}

bool EmitResult(const BuildResult& r, const std::string& path, OutputFormat f, const PictureOptions& picture = {}) {
  return Emit(path, [&](OutputBuffer& out) { Write(out, r, f, PictureSvg(picture)); });
}

// The host's scene file of the current scene, written, to be finished and committed.
std::unique_ptr<OutputFile> StageSceneFile(const std::string& path) {
  std::string bytes, error;
  if (!SaveSceneBytes(bytes, &error)) {
    WriteFailed(path, error);
    return nullptr;
  }
  auto file = std::make_unique<OutputFile>();
  if (!Open(*file, path) || !Fill(*file, path, [&](OutputBuffer& out) { out.Write(bytes); })) return nullptr;
  return file;
}

// A bad command line: the message, status 2.
int Refuse(const std::string& message) {
  std::cerr << message << "\n";
  return 2;
}

// Artwork is a picture: 0, or 2 (said) for another format.
int RefuseArtFormat(const PictureOptions& picture, OutputFormat f) {
  if (picture.style != SvgStyle::Art || f == OutputFormat::Svg) return 0;
  return Refuse(std::string("tressor: --svg-style art draws SVG pictures, and the output is ") +
                (f == OutputFormat::Json ? "JSON" : "OBJ") + " (give --format svg)");
}

}  // namespace

OpenedScene OpenSceneFile(const std::string& path, bool matchKnots, bool artwork) {
  const std::string bytes = ReadFile(path);
  OpenedScene o;
  o.frameRate = kDefaultFrameRate;
  if (!IsSceneFile(bytes)) {
    const size_t first = bytes.find_first_not_of(" \t\r\n", bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    if (first == std::string::npos || (bytes[first] != '{' && bytes[first] != '['))
      throw InputError(InputName(path), "byte 0", "not a scene: neither a JSON scene file nor a scene saved by the host");
    SceneDesc scene = ReadSceneJson(bytes, InputName(path));
    scene.folder = std::filesystem::path(path).parent_path().string();
    scene.artwork = artwork;
    if (matchKnots)
      for (TressorDesc& t : scene.tressors) t.matchKnots = true;
    BuildHostScene(scene);
    o.frameRate = scene.frameRate;
    o.time = scene.time;
    return o;
  }
  if (matchKnots)
    throw InputError(InputName(path), "file",
                     "--match-knots takes a scene file (JSON); a saved scene keeps its sources as they were saved");
  LoadPlugin();
  ClearSceneArtwork();
  std::string error;
  if (!LoadSceneBytes(bytes, &error)) {
    // The loader's message starts with the offset: "offset N: what".
    const size_t colon = error.find(": ");
    if (colon != std::string::npos && error.rfind("offset ", 0) == 0)
      throw InputError(InputName(path), error.substr(0, colon), error.substr(colon + 2));
    throw InputError(InputName(path), "file", error);
  }
  o.time = GetCOREInterface()->GetTime();
  o.frameRate = GetCOREInterface()->GetFrameRate();
  return o;
}

int ReportInputError(const InputError& e) {
  std::cerr << e.Message() << "\n";
  return 2;
}

int RunBuild(const BuildOptions& o) {
  const std::string output = o.output.empty() ? "-" : o.output;
  const std::optional<OutputFormat> format = FormatForOutput(output, o.format);
  if (!format) return Refuse(UnknownOutputFormat(output, true));
  if (output == "-" && o.save == "-") return Refuse("tressor: -o and --save cannot both be standard output");
  if (const int refused = RefuseArtFormat(o.picture, *format)) return refused;
  try {
    const OpenedScene opened = OpenSceneFile(o.scene, o.matchKnots, o.picture.style == SvgStyle::Art);
    TimeValue t = opened.time;
    if (o.ticks) t = static_cast<TimeValue>(*o.ticks);  // the command line keeps it in range
    if (o.frame) {
      const std::optional<TimeValue> ticks = FrameTicks(*o.frame, opened.frameRate);
      if (!ticks) return Refuse(FrameOutOfRange("--frame", *o.frame, opened.frameRate));
      t = *ticks;
    }
    const BuildResult result = EvaluateScene(t);
    if (ReportBuild(result, InputName(o.scene))) return 2;
    // The result and the scene file are written together: both are complete before either
    // takes its name, so that one that fails leaves neither behind. The scene file comes
    // first, since a result written in place (standard output, a device) cannot be taken
    // back: such a result is written only once the scene file is on the disk.
    std::unique_ptr<OutputFile> save;
    if (!o.save.empty() && !(save = StageSceneFile(o.save))) return 1;
    auto out = std::make_unique<OutputFile>();
    if (!Open(*out, output)) return 1;
    Outputs outputs;
    if (save && out->InPlace()) {
      outputs.Add(std::move(save), o.save);
      if (!outputs.Finish()) return 1;
    }
    if (!Fill(*out, output, [&](OutputBuffer& b) { Write(b, result, *format, PictureSvg(o.picture)); })) return 1;
    outputs.Add(std::move(out), output);
    if (save) outputs.Add(std::move(save), o.save);
    if (!outputs.Commit()) return 1;
    return 0;
  } catch (const InputError& e) {
    return ReportInputError(e);
  }
}

// The frames written but not yet named at most: each holds its file open until then.
constexpr size_t kMostPendingFrames = 256;

std::optional<std::pair<long long, long long>> ParseShard(const std::string& text) {
  constexpr long long kMostShards = 1000000;
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto whole = [](std::string_view digits, long long& v) {
    if (digits.empty() || digits.size() > 7) return false;
    v = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  long long k = 0, n = 0;
  const std::string_view all(text);
  if (!whole(all.substr(0, slash), k) || !whole(all.substr(slash + 1), n)) return std::nullopt;
  if (k < 1 || n < 1 || k > n || n > kMostShards) return std::nullopt;
  return std::make_pair(k, n);
}

namespace {

// Frames first, first + step, ... up to last.
struct FrameSeries {
  long long first = 0, last = -1, step = 1;
  long long Count() const { return first > last ? 0 : (last - first) / step + 1; }
  // Worker k's share of n: every n-th frame of these from the k-th.
  FrameSeries Share(unsigned k, unsigned n) const { return {first + k * step, last, step * n}; }
};

// The whole frames from --from to --to (each end rounded), in `every`: 0, or 2 (said) when
// an end is not a time in range.
int WholeFrames(double from, double to, double frameRate, FrameSeries& every) {
  const double first = std::round(from), last = std::round(to);
  if (!FrameTicks(first, frameRate)) return Refuse(FrameOutOfRange("--from", from, frameRate));
  if (!FrameTicks(last, frameRate)) return Refuse(FrameOutOfRange("--to", to, frameRate));
  every = FrameSeries{std::llround(first), std::llround(last), 1};
  return 0;
}

// What every pass of one frames run goes by.
struct FramesRun {
  FramesRun(const FramesOptions& options, OutputFormat f, double rate, std::string name)
      : o(options), format(f), frameRate(rate), stem(std::move(name)) {}
  const FramesOptions& o;
  OutputFormat format;
  double frameRate;
  std::string stem;
  std::vector<Remark> reported;  // a warning that holds for many frames is told once
  ViewBounds view;               // the union view, as the first pass joins it
  std::function<bool()> stopping = [] { return false; };
  std::function<void()> step = [] {};  // a frame done
};

SvgOptions FrameSvg(const FramesRun& run, long long frame, const std::optional<ViewBounds>& view) {
  SvgOptions svg = PictureSvg(run.o.picture);
  svg.frame = frame;
  svg.view = view;
  return svg;
}

// The first pass of the union view: the bounds of every frame's picture, joined into
// `view`. 0, or 2 when a frame reports an error.
int ViewPass(FramesRun& run, const FrameSeries& frames, ViewBounds& view) {
  for (long long frame = frames.first; frame <= frames.last; frame += frames.step) {
    if (run.stopping()) return 0;
    const BuildResult result = EvaluateScene(*FrameTicks(static_cast<double>(frame), run.frameRate));
    if (ReportBuild(result, InputName(run.o.scene), &run.reported)) return 2;
    view.Add(ResultSvgBounds(result, FrameSvg(run, frame, std::nullopt)));
    run.step();
  }
  return 0;
}

// Writes the files of `frames`. The frames are synced together, not one by one: each is
// written to its temporary, and they take their names together at the end (or every
// kMostPendingFrames frames). The frames made before one that fails still take theirs, as
// they would one by one, and so do those made before the run is told to stop.
int WritePass(FramesRun& run, const FrameSeries& frames, const std::optional<ViewBounds>& view) {
  Outputs pending;
  const auto stop = [&](int status) { return pending.Commit() ? status : 1; };
  try {
    for (long long frame = frames.first; frame <= frames.last; frame += frames.step) {
      if (run.stopping()) break;
      const BuildResult result = EvaluateScene(*FrameTicks(static_cast<double>(frame), run.frameRate));
      if (ReportBuild(result, InputName(run.o.scene), &run.reported)) return stop(2);
      char name[64];
      std::snprintf(name, sizeof name, "_%04lld", frame);
      const std::string path = (std::filesystem::path(run.o.outDir) / (run.stem + name + Extension(run.format))).string();
      const SvgOptions svg = FrameSvg(run, frame, view);
      auto file = std::make_unique<OutputFile>();
      if (!Open(*file, path) || !Fill(*file, path, [&](OutputBuffer& out) { Write(out, result, run.format, svg); }))
        return stop(1);
      pending.Add(std::move(file), path);
      if (pending.Size() == kMostPendingFrames && !pending.Commit()) return 1;
      run.step();
    }
    return stop(0);
  } catch (...) {
    pending.Commit();  // an internal error on the way: the frames made before keep their names
    throw;
  }
}

// The bar on standard error, drawn when it is a terminal; lines told while it shows go
// above it.
class ProgressBar {
 public:
  ProgressBar(long long total, bool shown) : total_(total), shown_(shown) {}
  void Step() {
    ++done_;
    Draw();
  }
  void Tell(const std::string& line) {
    if (shown_ && done_ > 0) std::fputs("\r\x1b[K", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
    if (done_ > 0) Draw();
  }
  void End() {
    if (shown_) std::fputs("\n", stderr);
    std::fflush(stderr);
  }

 private:
  void Draw() {
    if (!shown_ || total_ <= 0) return;
    const int width = 40, filled = static_cast<int>(width * std::min(done_, total_) / total_);
    std::fprintf(stderr, "\r[%s%s] %lld/%lld", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), ' ').c_str(), done_, total_);
    std::fflush(stderr);
  }
  long long total_, done_ = 0;
  bool shown_;
};

// The records a worker sends the parent: a frame done, and the view its frames need.
constexpr char kFrameDone = 'f';
constexpr char kViewBounds = 'v';

std::string BoundsBytes(const ViewBounds& b) {
  const double v[4] = {b.minX, b.minY, b.maxX, b.maxY};
  return std::string(reinterpret_cast<const char*>(v), sizeof v);
}

ViewBounds BoundsFrom(std::string_view bytes) {
  double v[4];
  assert(bytes.size() == sizeof v);
  std::memcpy(v, bytes.data(), sizeof v);
  return ViewBounds{v[0], v[1], v[2], v[3]};
}

// Runs `pass` over `frames`: in this process with one job, else on worker processes that
// each take their share, forked from this one with the scene it holds, each with its share
// of the memory budget. Their lines on standard error go above the bar, each distinct one
// once.
int RunPass(FramesRun& run, const FrameSeries& frames, unsigned jobs, ProgressBar& bar, std::set<std::string>& told,
            const std::function<int(FramesRun&, const FrameSeries&, WorkerChannel*)>& pass) {
  const unsigned workers = static_cast<unsigned>(std::min<long long>(jobs, std::max<long long>(frames.Count(), 1)));
  if (workers <= 1) {
    // No worker is forked after a pass in this process (a pass of fewer frames comes last):
    // it may have every thread again.
    if (jobs > 1) SetWorkerThreads(0);
    run.step = [&bar] { bar.Step(); };
    return pass(run, frames, nullptr);
  }
  // The cores are shared out: each worker builds and writes on its part of them.
  const unsigned threads = std::max(1u, ::UsableCores() / workers);
  WorkerEvents events;
  events.message = [&](const std::string& line) {
    if (told.insert(line).second) bar.Tell(line);
  };
  events.record = [&](unsigned, char kind, std::string_view payload) {
    if (kind == kFrameDone) bar.Step();
    if (kind == kViewBounds) run.view.Add(BoundsFrom(payload));
  };
  return RunWorkers(
      workers,
      [&](unsigned k, WorkerChannel& channel) {
        SetWorkerThreads(threads);
        PieceSettings pieces = GetPieceSettings();
        pieces.threads = threads;
        SetPieceSettings(pieces);
        TakeMemoryShare(workers);
        run.stopping = [&channel] { return channel.Stopping(); };
        run.step = [&channel] { channel.Send(kFrameDone); };
        return pass(run, frames.Share(k, workers), &channel);
      },
      events);
}

// The workers of a run of `jobs` (0: the usable cores, fewer for a small run) with the
// union view's pass over `viewed` and files of `written`, chosen by the run's first frame,
// built here on every thread (app/frames_workers.h). The workers it chooses are forked with
// the scene open, so no thread runs in this process then: with more than one, it stops them.
unsigned WorkersOfRun(const FramesRun& run, unsigned jobs, const FrameSeries& viewed, const FrameSeries& written) {
  if (jobs == 1 || std::max(viewed.Count(), written.Count()) < 2) return 1;
  const long long first = viewed.Count() > 0 ? viewed.first : written.first;
  const BuildResult probe = EvaluateScene(*FrameTicks(static_cast<double>(first), run.frameRate));
  const MemoryBudget& budget = TheMemoryBudget();
  const FramesWork work{viewed.Count(), written.Count(), KnotsOf(probe), budget.Reserved(), budget.Limit()};
  const unsigned workers = FramesWorkers(work, jobs == 0 ? std::min(::UsableCores(), kMostJobs) : jobs, jobs == 0);
  if (workers > 1) SetWorkerThreads(1);
  return workers;
}

}  // namespace

int RunFrames(const FramesOptions& o) {
  assert(o.jobs <= kMostJobs);
  if (const int refused = RefuseArtFormat(o.picture, o.format.value_or(OutputFormat::Json))) return refused;
  try {
    const OpenedScene opened = OpenSceneFile(o.scene, o.matchKnots, o.picture.style == SvgStyle::Art);
    FrameSeries every;
    if (const int refused = WholeFrames(o.from, o.to, opened.frameRate, every)) return refused;
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    if (ec) {
      std::cerr << "tressor: " << o.outDir << ": write: " << ec.message() << "\n";
      return 1;
    }
    FramesRun run{o, o.format.value_or(OutputFormat::Json), opened.frameRate,
                  o.scene == "-" ? "frame" : std::filesystem::path(o.scene).stem().string()};
    // This shard's frames: every shards-th from its own first one.
    const FrameSeries mine{every.first + (o.shard - 1), every.last, o.shards};
    const bool unionView = run.format == OutputFormat::Svg && o.framing.view == FrameView::Union;
    const unsigned jobs = WorkersOfRun(run, o.jobs, unionView ? every : FrameSeries{}, mine);
    ProgressBar bar((unionView ? every.Count() : 0) + mine.Count(), isatty(fileno(stderr)) != 0);
    std::set<std::string> told;

    std::optional<ViewBounds> view;
    if (o.framing.view == FrameView::Box) view = o.framing.box;
    if (unionView) {
      const int status = RunPass(run, every, jobs, bar, told, [&](FramesRun& r, const FrameSeries& frames, WorkerChannel* channel) {
        ViewBounds v;
        const int s = ViewPass(r, frames, v);
        if (channel) channel->Send(kViewBounds, BoundsBytes(v));
        else r.view.Add(v);
        return s;
      });
      if (status != 0) {
        bar.End();
        return status;
      }
      view = run.view;
    }
    const int status = RunPass(run, mine, jobs, bar, told, [&](FramesRun& r, const FrameSeries& frames, WorkerChannel*) {
      return WritePass(r, frames, view);
    });
    bar.End();
    if (status == 0) {
      const long long n = mine.Count();
      std::string folder = o.outDir;
      if (folder.empty() || folder.back() != '/') folder += '/';
      std::cerr << "tressor: wrote " << n << (n == 1 ? " file to " : " files to ") << folder << "\n";
    }
    return status;
  } catch (const InputError& e) {
    return ReportInputError(e);
  }
}

int RunAnimate(const AnimateOptions& o) {
  const std::string output = o.output.empty() ? "-" : o.output;
  try {
    const bool art = o.picture.style == SvgStyle::Art;
    const OpenedScene opened = OpenSceneFile(o.scene, o.matchKnots, art);
    FrameSeries every;
    if (const int refused = WholeFrames(o.from, o.to, opened.frameRate, every)) return refused;
    FramesOptions frames;
    frames.scene = o.scene;
    frames.picture = o.picture;
    FramesRun run(frames, OutputFormat::Svg, opened.frameRate, "");
    ProgressBar bar(2 * every.Count(), isatty(fileno(stderr)) != 0);
    run.step = [&bar] { bar.Step(); };
    ViewBounds view;
    const int status = ViewPass(run, every, view);
    if (status != 0) {
      bar.End();
      return status;
    }
    SvgOptions svg = PictureSvg(o.picture);
    svg.view = o.framing.view == FrameView::Box ? o.framing.box : view;
    auto file = std::make_unique<OutputFile>();
    if (!Open(*file, output)) return 1;
    int failed = 0;
    const bool filled = Fill(*file, output, [&](OutputBuffer& out) {
      SvgAnimation animation(out, svg, every.Count(), opened.frameRate, "");
      ArtAnimation artAnimation(out, svg, every.Count(), opened.frameRate);
      for (long long frame = every.first; frame <= every.last && failed == 0; ++frame) {
        const BuildResult result = EvaluateScene(*FrameTicks(static_cast<double>(frame), opened.frameRate));
        if (ReportBuild(result, InputName(o.scene), &run.reported)) failed = 2;
        if (failed == 0 && art) artAnimation.AddFrame(result, ArtworkOf(result), frame);
        else if (failed == 0) animation.AddFrame(result, frame);
        bar.Step();
      }
      if (failed == 0) art ? artAnimation.End() : animation.End();
    });
    bar.End();
    if (failed != 0) return failed;
    if (!filled) return 1;
    Outputs outputs;
    outputs.Add(std::move(file), output);
    return outputs.Commit() ? 0 : 1;
  } catch (const InputError& e) {
    return ReportInputError(e);
  }
}

int RunReplay(const ReplayOptions& o) {
  const std::string output = o.output.empty() ? "-" : o.output;
  if (o.scene == "-" && o.script == "-") return Refuse("tressor: SCENE and SCRIPT cannot both be standard input");
  try {
    OpenSceneFile(o.scene);
    std::istringstream script(ReadFile(o.script));
    std::string text;
    {
      replay::Session session;
      const nlohmann::ordered_json doc = replay::RunScript(session, script);
      text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    if (ReportRefusedObjects(InputName(o.scene))) return 2;
    return Emit(output, [&](OutputBuffer& out) { out.Write(text); }) ? 0 : 1;
  } catch (const InputError& e) {
    return ReportInputError(e);
  } catch (const replay::ScriptError& e) {
    std::cerr << "tressor: " << InputName(o.script) << ": line " << e.line << ": " << e.what() << "\n";
    return 2;
  }
}

int RunDemo(const std::string& output) {
  const std::string path = output.empty() ? "out/demo.svg" : output;
  const std::optional<OutputFormat> format = FormatForOutput(path, std::nullopt);
  if (!format) return Refuse(UnknownOutputFormat(path, false));
  try {
    SceneDesc scene = ReadSceneJson(kDemoScene, "demo");
    // The demo shows the clean blend: its sources' knots matched, as --match-knots does.
    for (TressorDesc& t : scene.tressors) t.matchKnots = true;
    BuildHostScene(scene);
    const BuildResult result = EvaluateScene(scene.time);
    if (ReportBuild(result, "demo")) return 2;
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (path != "-" && !folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!EmitResult(result, path, *format)) return 1;
    if (path != "-") std::cout << "The demo picture is at " << path << "\n";
    return 0;
  } catch (const InputError& e) {
    return ReportInputError(e);
  }
}

int RunParams(ParamsFormat format) {
  const std::vector<ParamEntry> table = ReadParamTable();
  std::string text;
  switch (format) {
    case ParamsFormat::Text: text = ParamTableText(table); break;
    case ParamsFormat::Json: text = ParamTableJson(table).dump(2) + "\n"; break;
    case ParamsFormat::Markdown: text = ParamTableMarkdown(table); break;
  }
  return Emit("-", [&](OutputBuffer& out) { out.Write(text); }) ? 0 : 1;
}

}  // namespace tressor
