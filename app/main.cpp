// tressor: builds scenes with the Tressor plug-in in its own host and writes the result.

#include <CLI/CLI.hpp>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "app/command_edge.h"
#include "app/command_line.h"
#include "app/commands.h"
#include "app/memory_option.h"
#include "app/process_heap.h"
#include "app/studio_command.h"
#include "app/view_option.h"

namespace {

// The keys are lower case because formatOf lowers the text before its lookup. A format added to
// the options' lists needs an entry here as well, or at() throws.
const std::map<std::string, tressor::OutputFormat> kFormats = {
    {"json", tressor::OutputFormat::Json}, {"svg", tressor::OutputFormat::Svg}, {"obj", tressor::OutputFormat::Obj}};

// A number that is finite: "nan", "inf" and numbers too large for a double are refused.
const CLI::Validator kFinite(
    [](std::string& text) -> std::string {
      // strtod leaves `end` at the start when it reads nothing, as for an empty text, and short of
      // the terminator for "12x"; "1e999" becomes infinity. An empty answer tells CLI11 that the
      // text passed.
      char* end = nullptr;
      const double x = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || !std::isfinite(x)) return text + " is not a finite number";
      return {};
    },
    "NUMBER", "finite");

// With an empty filter get_subcommands lists the declared commands, not the parsed ones, so this
// also works before the parse.
bool IsCommand(const CLI::App& app, const std::string& name) {
  for (const CLI::App* c : app.get_subcommands({}))
    if (c->get_name() == name) return true;
  return false;
}

int UnknownCommand(const CLI::App& app, const std::string& name) {
  std::string names;
  for (const CLI::App* c : app.get_subcommands({})) names += (names.empty() ? "" : ", ") + c->get_name();
  std::cerr << "tressor: unknown command \"" << name << "\"; the commands are " << names
            << " (\"tressor help COMMAND\" tells more)\n";
  return 2;
}

// Declares the options, parses, then runs the one command given and returns the exit code, 2 for a
// command line it refuses. CLI11 keeps references to the variables bound here, so they must
// outlive the parse.
int Main(int argc, char** argv) {
  CLI::App app{"tressor: copies of shapes blended along a path, built from a scene file"};
  app.set_version_flag("--version", "tressor " TRESSOR_VERSION);
  app.require_subcommand(1);

  tressor::BuildOptions build;
  long long ticks = 0;
  double frame = 0;
  auto* b = app.add_subcommand("build", "evaluate every Tressor of a scene and write the result");
  b->add_option("SCENE", build.scene, "a scene file (JSON) or a scene saved by the host")->required();
  b->add_option("-o,--output", build.output, "the output file (standard output when left out)");
  // Kept as text, where empty means left out; formatOf makes them optional formats after the
  // parse.
  std::string buildFormat, framesFormat;
  b->add_option("--format", buildFormat, "json, svg or obj (from the output's extension when left out)")
      ->check(CLI::IsMember({"json", "svg", "obj"}, CLI::ignore_case));
  // The option pointers are kept so that a time of 0 that was typed can be told from one left out.
  auto* timeOpt = b->add_option("--time", ticks, "the time in ticks (4800 a second)")
                      ->check(CLI::Range(tressor::kFirstTick, tressor::kLastTick));
  auto* frameOpt = b->add_option("--frame", frame, "the time as a frame of the scene's frame rate")->check(kFinite);
  // Giving both is a parse error, so at most one of build.ticks and build.frame is set below.
  timeOpt->excludes(frameOpt);
  b->add_option("--save", build.save, "also write the host's scene file");
  // CLI11 holds on to the fields of `p`, so each caller passes a struct that lives as long as the
  // app.
  auto pictureOptions = [](CLI::App* c, tressor::PictureOptions& p) {
    // The leading "!" makes the flag store false when given; otherwise the default in
    // PictureOptions stands.
    c->add_flag("!--no-overlays", p.overlays,
                "pictures: the shapes alone, without the path and key-copy layers, the background, the grid and the caption");
    c->add_option("--width", p.width, "pictures: the width in pixels")->check(CLI::Range(16, 16384));
    // transform, unlike check, rewrites the text: a style's name becomes its enum value, in either
    // case of letters. option_text keeps the help down to the two names.
    c->add_option("--svg-style", p.style,
                  "pictures: view (the viewer's top view, the default) or art (the shapes alone, one path per copy "
                  "with its sources' fill and stroke, in the SVG sources' own coordinates)")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, tressor::SvgStyle>{{"view", tressor::SvgStyle::View}, {"art", tressor::SvgStyle::Art}},
            CLI::ignore_case))
        ->option_text("view|art");
  };
  pictureOptions(b, build.picture);
  b->add_flag("--match-knots", build.matchKnots, "prepare every Tressor's sources for clean in-betweens (a scene file only)");
  // One string serves several commands, since a run takes exactly one of them.
  std::string maxMemory;
  tressor::AddMaxMemoryOption(*b, maxMemory);

  tressor::FramesOptions frames;
  auto* f = app.add_subcommand("frames", "write the result of every frame of a range, one file each");
  f->add_option("SCENE", frames.scene, "a scene file (JSON) or a scene saved by the host")->required();
  f->add_option("--from", frames.from, "the first frame")->required()->check(kFinite);
  f->add_option("--to", frames.to, "the last frame")->required()->check(kFinite);
  f->add_option("--out-dir", frames.outDir, "the folder for the files")->required();
  f->add_option("--format", framesFormat, "json, svg or obj")->check(CLI::IsMember({"json", "svg", "obj"}, CLI::ignore_case));
  std::string shard;
  f->add_option("--shard", shard, "K/N: only shard K of N, the frames F with (F - from) mod N = K - 1")
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            // Only tests the text; it is parsed again after the parse, where this check lets the
            // result be used untested.
            return tressor::ParseShard(text) ? std::string() : "--shard takes K/N with 1 <= K <= N <= 1000000";
          },
          "K/N", "shard"));
  pictureOptions(f, frames.picture);
  f->add_flag("--match-knots", frames.matchKnots, "prepare every Tressor's sources for clean in-betweens (a scene file only)");
  std::string view = "union", animateView = "union";
  tressor::AddViewOption(*f, view, true);
  // 0 stands for --jobs left out. It cannot be typed, as the range starts at 1.
  frames.jobs = 0;
  f->add_option("--jobs", frames.jobs,
                "at most this many worker processes (left out: the usable cores, none for a small run; 1: in this process)")
      ->check(CLI::Range(1u, tressor::kMostJobs));
  tressor::AddMaxMemoryOption(*f, maxMemory);

  tressor::AnimateOptions animate;
  auto* an = app.add_subcommand("animate", "write one picture (SVG) that plays the frames of a range and loops");
  an->add_option("SCENE", animate.scene, "a scene file (JSON) or a scene saved by the host")->required();
  an->add_option("--from", animate.from, "the first frame")->required()->check(kFinite);
  an->add_option("--to", animate.to, "the last frame")->required()->check(kFinite);
  an->add_option("-o,--output", animate.output, "the picture (standard output when left out)");
  pictureOptions(an, animate.picture);
  tressor::AddViewOption(*an, animateView, false);
  an->add_flag("--match-knots", animate.matchKnots, "prepare every Tressor's sources for clean in-betweens (a scene file only)");
  tressor::AddMaxMemoryOption(*an, maxMemory);

  tressor::ReplayOptions replay;
  auto* r = app.add_subcommand("replay", "replay what a person does in the host and write the states seen");
  r->add_option("SCENE", replay.scene, "a scene file (JSON) or a scene saved by the host")->required();
  r->add_option("SCRIPT", replay.script, "the script: one JSON object a line")->required();
  r->add_option("-o,--output", replay.output, "the result file (standard output when left out)");
  tressor::AddMaxMemoryOption(*r, maxMemory);

  tressor::StudioCommandOptions studio;
  auto* st = tressor::AddStudioCommand(app, studio, maxMemory);

  std::string demoOut;
  auto* d = app.add_subcommand("demo", "build the embedded demo scene into a picture");
  d->add_option("-o,--output", demoOut, "the picture (out/demo.svg when left out)");
  tressor::AddMaxMemoryOption(*d, maxMemory);

  std::string paramsFormat = "text";
  auto* pa = app.add_subcommand("params", "print every parameter and per-node setting of a Tressor");
  pa->add_option("--format", paramsFormat, "text, json or md (text when left out)")
      ->check(CLI::IsMember({"text", "json", "md"}, CLI::ignore_case));

  std::string helpTopic;
  auto* h = app.add_subcommand("help", "what the program or one of its commands does");
  h->add_option("COMMAND", helpTopic, "a command");

  // Looked at before the parse so that a mistyped command is answered with the list of commands.
  // An argument that starts with "-" is left to the parser, which handles --help and --version.
  if (argc > 1 && argv[1][0] != '-' && !IsCommand(app, argv[1])) return UnknownCommand(app, argv[1]);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports these by throwing too, with exit code 0; exit() prints the text asked for.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << "tressor: " << e.what() << "\n(\"tressor help COMMAND\" tells what a command takes)\n";
    return 2;
  }
  // check() accepts either case but leaves the text as typed, so "SVG" is lowered to "svg" here
  // before at() looks it up.
  auto formatOf = [](std::string name) -> std::optional<tressor::OutputFormat> {
    if (name.empty()) return std::nullopt;
    // The step through unsigned char matters: tolower is undefined for a negative char.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kFormats.at(name);
  };
  // Comes ahead of the choice of command, so it applies to whichever one runs.
  tressor::ApplyMaxMemory(maxMemory);
  build.format = formatOf(buildFormat);
  frames.format = formatOf(framesFormat);
  // A command tests true when it was given on the command line, and so does an option.
  if (*b) {
    if (*timeOpt) build.ticks = ticks;
    if (*frameOpt) build.frame = frame;
    return tressor::RunBuild(build);
  }
  if (*f) {
    // Equal ends are allowed and make a range of one frame. kFinite has kept NaN out, so the
    // comparison can be relied on.
    if (frames.to < frames.from) {
      std::cerr << "tressor: --to must not be before --from\n";
      return 2;
    }
    // "2/3" gives shard 2 of 3; with --from 10 those are frames 11, 14, 17 and so on.
    if (!shard.empty()) std::tie(frames.shard, frames.shards) = *tressor::ParseShard(shard);
    // Dereferenced without a test, so `view` must by now hold a text that ParseFraming accepts.
    frames.framing = *tressor::ParseFraming(view, nullptr);
    return tressor::RunFrames(frames);
  }
  if (*an) {
    if (animate.to < animate.from) {
      std::cerr << "tressor: --to must not be before --from\n";
      return 2;
    }
    animate.framing = *tressor::ParseFraming(animateView, nullptr);
    return tressor::RunAnimate(animate);
  }
  if (*r) return tressor::RunReplay(replay);
  if (*d) return tressor::RunDemo(demoOut);
  // Gets the arguments as they came, not the values parsed into `studio`; the parse above has
  // still refused a malformed line.
  if (*st) return tressor::ExecStudio(argv);
  if (*pa) {
    // Lowered for the comparisons below, where a name that matches neither falls to Text.
    for (char& c : paramsFormat) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tressor::RunParams(paramsFormat == "json" ? tressor::ParamsFormat::Json
                              : paramsFormat == "md" ? tressor::ParamsFormat::Markdown
                                                     : tressor::ParamsFormat::Text);
  }
  if (*h) {
    // The program's own help, not that of the command "help" that help() would give.
    if (helpTopic.empty()) {
      std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    } else {
      // Tested first because get_subcommand throws for a name it does not know.
      if (!IsCommand(app, helpTopic)) return UnknownCommand(app, helpTopic);
      std::cout << app.get_subcommand(helpTopic)->help(app.get_name());
    }
    return 0;
  }
  // require_subcommand(1) makes the parse fail without a command, so one of the branches above
  // normally returns first.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Called before Main, ahead of the allocations that the options and the command make.
  tressor::TuneHeapForBuilds();
  tressor::ExitAfterCommand(tressor::RunAtEdge([&] { return Main(argc, argv); }));
}
