#include "app/commands.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/demo_scene.h"
#include "app/export/result_writers.h"
#include "app/input_error.h"
#include "app/object_report.h"
#include "app/replay/script.h"
#include "app/scene_builder.h"
#include "app/scene_reader.h"
#include "host/core_interface.h"
#include "host/node.h"
#include "host/scene_file.h"
#include "plugin/tressor.h"

namespace tressor {

namespace {

constexpr double kDefaultFrameRate = 30.0;

// What was opened: the frame rate counts for --frame and frames.
struct Opened {
  double frameRate = kDefaultFrameRate;
  TimeValue time = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError(path, "file", "cannot be opened");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw InputError(path, "file", "cannot be read");
  return s.str();
}

// Opens a scene file (JSON) or a scene saved by the host, told apart by the first bytes:
// anything that does not start like a saved scene is read as JSON.
Opened OpenScene(const std::string& path) {
  const std::string bytes = ReadFile(path);
  Opened o;
  if (!IsSceneFile(bytes)) {
    const size_t first = bytes.find_first_not_of(" \t\r\n", bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    if (first == std::string::npos || (bytes[first] != '{' && bytes[first] != '['))
      throw InputError(path, "byte 0", "not a scene: neither a JSON scene file nor a scene saved by the host");
    SceneDesc scene = ReadSceneJson(bytes, path);
    scene.folder = std::filesystem::path(path).parent_path().string();
    BuildHostScene(scene);
    o.frameRate = scene.frameRate;
    o.time = scene.time;
    return o;
  }
  LoadPlugin();
  std::string error;
  if (!LoadSceneBytes(bytes, &error)) {
    // The loader's message starts with the offset: "offset N: what".
    const size_t colon = error.find(": ");
    if (colon != std::string::npos && error.rfind("offset ", 0) == 0)
      throw InputError(path, error.substr(0, colon), error.substr(colon + 2));
    throw InputError(path, "file", error);
  }
  o.time = GetCOREInterface()->GetTime();
  o.frameRate = GetCOREInterface()->GetFrameRate();
  return o;
}

OutputFormat FormatOf(const std::string& path, const std::optional<OutputFormat>& given) {
  if (given) return *given;
  const std::string ext = std::filesystem::path(path).extension().string();
  if (ext == ".svg") return OutputFormat::Svg;
  if (ext == ".obj") return OutputFormat::Obj;
  return OutputFormat::Json;
}

const char* Extension(OutputFormat f) {
  switch (f) {
    case OutputFormat::Svg: return ".svg";
    case OutputFormat::Obj: return ".obj";
    default: return ".json";
  }
}

void Write(OutputBuffer& out, const BuildResult& r, OutputFormat f, const PictureOptions& picture) {
  SvgOptions svg;
  svg.overlays = picture.overlays;
  svg.width = picture.width;
  switch (f) {
    case OutputFormat::Json: WriteResultJson(out, r); break;
    case OutputFormat::Svg: WriteResultSvg(out, r, svg); break;
    case OutputFormat::Obj: WriteResultObj(out, r); break;
  }
}

// Writes the result to `path` (atomically) or to standard output; false with a message on
// standard error when it cannot be written.
bool Emit(const BuildResult& r, const std::string& path, OutputFormat f, const PictureOptions& picture = {}) {
  std::string error;
  if (path.empty() || path == "-") {
    OutputBuffer out(stdout);
    Write(out, r, f, picture);
    if (out.Flush()) return true;
    std::cerr << "tressor: standard output: write: " << std::strerror(out.Error()) << "\n";
    return false;
  }
  if (WriteFileAtomically(path, [&](OutputBuffer& out) { Write(out, r, f, picture); }, &error)) return true;
  std::cerr << "tressor: " << path << ": write: " << error << "\n";
  return false;
}

TimeValue Ticks(double frame, double frameRate) {
  return static_cast<TimeValue>(std::llround(frame * kTicksPerSecond / frameRate));
}

int Report(const InputError& e) {
  std::cerr << e.Message() << "\n";
  return 2;
}

// After a replay: a Tressor whose last build the memory budget refused fails the run.
bool ReportRefusals(const std::string& file) {
  bool refused = false;
  const std::vector<INode*> nodes = TressorNodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    if (auto refusal = BuildRefusal(*static_cast<Tressor*>(nodes[i]->GetObjectRef()), "/tressors/" + std::to_string(i))) {
      std::cerr << "tressor: " << file << ": " << refusal->where << ": " << refusal->what << "\n";
      refused = true;
    }
  return refused;
}

}  // namespace

int RunBuild(const BuildOptions& o) {
  try {
    const Opened opened = OpenScene(o.scene);
    TimeValue t = opened.time;
    if (o.ticks) t = static_cast<TimeValue>(*o.ticks);
    if (o.frame) t = Ticks(*o.frame, opened.frameRate);
    const BuildResult result = EvaluateScene(t);
    if (ReportBuild(result, o.scene)) return 2;
    if (!Emit(result, o.output, FormatOf(o.output, o.format), o.picture)) return 1;
    if (!o.save.empty()) {
      std::string error;
      if (!SaveSceneFile(o.save, &error)) {
        std::cerr << "tressor: " << o.save << ": write: " << error << "\n";
        return 1;
      }
    }
    return 0;
  } catch (const InputError& e) {
    return Report(e);
  }
}

int RunFrames(const FramesOptions& o) {
  try {
    const Opened opened = OpenScene(o.scene);
    const OutputFormat f = o.format.value_or(OutputFormat::Json);
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    if (ec) {
      std::cerr << "tressor: " << o.outDir << ": write: " << ec.message() << "\n";
      return 1;
    }
    const std::string stem = std::filesystem::path(o.scene).stem().string();
    const long long first = std::llround(o.from), last = std::llround(o.to);
    const long long total = last - first + 1;
    const bool bar = isatty(fileno(stderr)) != 0;
    std::vector<Remark> reported;  // a warning that holds for many frames is told once
    for (long long frame = first; frame <= last; ++frame) {
      const BuildResult result = EvaluateScene(Ticks(static_cast<double>(frame), opened.frameRate));
      if (ReportBuild(result, o.scene, &reported)) return 2;
      char name[64];
      std::snprintf(name, sizeof name, "_%04lld", frame);
      const std::string path = (std::filesystem::path(o.outDir) / (stem + name + Extension(f))).string();
      if (!Emit(result, path, f, o.picture)) return 1;
      if (bar) {
        const long long done = frame - first + 1;
        const int width = 40, filled = static_cast<int>(width * done / total);
        std::fprintf(stderr, "\r[%s%s] %lld/%lld", std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(width - filled), ' ').c_str(), done, total);
        std::fflush(stderr);
      }
    }
    if (bar) std::fprintf(stderr, "\n");
    return 0;
  } catch (const InputError& e) {
    return Report(e);
  }
}

int RunReplay(const ReplayOptions& o) {
  try {
    OpenScene(o.scene);
    std::ifstream script(o.script, std::ios::binary);
    if (!script) throw InputError(o.script, "file", "cannot be opened");
    std::string text;
    {
      replay::Session session;
      const nlohmann::ordered_json doc = replay::RunScript(session, script);
      text = doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    if (ReportRefusals(o.scene)) return 2;
    if (o.output.empty() || o.output == "-") {
      std::fwrite(text.data(), 1, text.size(), stdout);
      if (std::fflush(stdout) == 0) return 0;
      std::cerr << "tressor: standard output: write: " << std::strerror(errno) << "\n";
      return 1;
    }
    std::string error;
    if (WriteFileAtomically(o.output, [&](OutputBuffer& out) { out.Write(text); }, &error)) return 0;
    std::cerr << "tressor: " << o.output << ": write: " << error << "\n";
    return 1;
  } catch (const InputError& e) {
    return Report(e);
  } catch (const replay::ScriptError& e) {
    std::cerr << "tressor: " << o.script << ": line " << e.line << ": " << e.what() << "\n";
    return 2;
  }
}

int RunDemo(const std::string& output) {
  try {
    SceneDesc scene = ReadSceneJson(kDemoScene, "demo");
    BuildHostScene(scene);
    const BuildResult result = EvaluateScene(scene.time);
    if (ReportBuild(result, "demo")) return 2;
    const std::string path = output.empty() ? "out/demo.svg" : output;
    std::error_code ec;
    const auto folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (!Emit(result, path, FormatOf(path, std::nullopt))) return 1;
    std::cout << "The demo picture is at " << path << "\n";
    return 0;
  } catch (const InputError& e) {
    return Report(e);
  }
}

}  // namespace tressor
