// app_whole_process: the tressor program run as a person runs it, start to exit, on the blend
// of two closed paths of 200 cubic segments each in 1000 steps (1001 copies along a line),
// written as a picture (SVG, 12.7 MB): into a new file, and into a pipe the benchmark reads.
// Times are per run of the program, process start and exit included.
//
// Reference, printed beside each row as "reference_s" with "times_faster": a vector
// editor's interpolation of the same two paths in 1000 steps takes 6 to 9 s on this kind of
// machine; the rows take the fast end, 6 s, as fixed (that program is not run here).
//
// Floors, beside those rows: a program that does nothing (/bin/true) started and ended, and
// the picture's bytes, already made, through the same kind of pipe from a thread.
//
// frames: `tressor frames` of the example star-to-circle scene, 30 frames of results (JSON)
// into a folder, per frame. Baselines in the same run, on the same bytes (the files of one
// run, read back beforehand), each file written to a temporary beside its name and renamed:
// "sync_each" with an fdatasync per file before its rename (one command's frames synced one
// by one), "sync_once" with the disk set writing every file, then an fdatasync of each, the
// renames and one sync of the folder (what the program does), and "no_sync" with none (the
// writing alone).
//
// frames on every core: the same command with --jobs 1 (every frame in the program's own
// process, the row to compare with), with its default (a worker process for each usable
// core when the run has the work for them, app/frames_workers.h) and with --jobs set to the
// usable cores (workers whatever the work; the "jobs" counter says how many), per frame: on
// the 30 result files above, and on 30 pictures (SVG, 1.3 MB each, framed by the union
// view's first pass) of the blend above with a copy every 100 units; and on 3 of each, a
// run too small for workers.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr double kReferenceSeconds = 6.0;
constexpr int kFrames = 30;

// A closed ring of n bezier knots with handles along the tangent, its radius waving.
std::string Ring(const char* name, int n, double r, double wave, double x) {
  std::ostringstream s;
  s.precision(9);
  s << R"({"name": ")" << name << R"(", "transform": {"position": [)" << x
    << R"(, 0, 0]}, "shape": {"splines": [{"closed": true, "knots": [)";
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n, rr = r * (1 + wave * std::sin(5 * a));
    const double px = rr * std::cos(a), py = rr * std::sin(a), tx = -std::sin(a) * rr * 0.01, ty = std::cos(a) * rr * 0.01;
    s << (i ? ", " : "") << R"({"point": [)" << px << ", " << py << R"(, 0], "in": [)" << px - tx << ", " << py - ty
      << R"(, 0], "out": [)" << px + tx << ", " << py + ty << R"(, 0], "type": "bezier"})";
  }
  s << "]}]}}";
  return s.str();
}

// Two rings of 200 cubic segments blended along a 10000-unit line, a copy every 10 units
// (every 100 with `density` 100).
std::string BlendScene(int density = 1000) {
  return R"({"format": "tressor-scene", "version": 1, "nodes": [)" + Ring("A", 200, 100, 0.2, 0) + ", " +
         Ring("B", 200, 150, -0.1, 10000) +
         R"(, {"name": "P", "shape": {"splines": [{"closed": false, "knots": [{"point": [0, 0, 0]}, {"point": [10000, 0, 0]}]}]}}],
  "tressors": [{"name": "T", "sources": ["A", "B"], "path": "P", "params": {"Density": )" + std::to_string(density) + R"(},
                "nodeSettings": [{"shape_axis": 0, "PivotType": 0}, {"shape_axis": 0, "PivotType": 0}]}]})";
}

struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() / ("tressor_bench_process_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "blend.json") << BlendScene();
    std::ofstream(dir / "blend_frames.json") << BlendScene(100);
    fs::copy_file(fs::path(TRESSOR_SOURCE_DIR) / "examples" / "star_to_circle.json", dir / "star.json");
  }
  ~Folder() { fs::remove_all(dir); }
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

// Runs `program` with `args` in the folder; with `out` its standard output goes into a pipe
// read to the end into *out. Its standard error goes to stderr.txt in the folder. Gives its
// exit status, -1 when it could not be run.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* out) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, TheFolder().dir.c_str());
  // What it says on standard error (frames' summary line) is kept beside, out of the table.
  const std::string said = (TheFolder().dir / "stderr.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out) {
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (out) {
    ::close(pipeFds[1]);
    if (spawned == 0) {
      out->clear();
      std::vector<char> buffer(1 << 20);  // the program's blocks are this large
      for (ssize_t n; (n = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0;) out->append(buffer.data(), static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
  }
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The tressor program.
int Run(const std::vector<std::string>& args, std::string* out) { return RunProgram(TRESSOR_PROGRAM, args, out); }

void AgainstReference(benchmark::State& state, double seconds, int runs) {
  const double each = seconds / runs;
  state.counters["reference_s"] = kReferenceSeconds;
  state.counters["times_faster"] = kReferenceSeconds / each;
}

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_BlendToSvgFile(benchmark::State& state) {
  const fs::path out = TheFolder().dir / "blend.svg";
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);  // a new file each run
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    if (Run({"build", "blend.json", "-o", "blend.svg"}, nullptr) != 0) state.SkipWithError("the program failed");
    seconds += Since(t0);
    ++runs;
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  AgainstReference(state, seconds, runs);
}
BENCHMARK(BM_BlendToSvgFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_BlendToSvgPipe(benchmark::State& state) {
  std::string text;
  double seconds = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (Run({"build", "blend.json", "--format", "svg"}, &text) != 0) state.SkipWithError("the program failed");
    seconds += Since(t0);
    ++runs;
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
  AgainstReference(state, seconds, runs);
}
BENCHMARK(BM_BlendToSvgPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The floors of the two rows above, what no program doing the job can go below here: a
// program that does nothing (/bin/true), started and ended; and the picture's very bytes,
// already in memory, written into a pipe the size the program makes its standard output
// (1 MiB) in blocks of that size by a thread of this process, and read as the rows read the
// program's (no process started: add the first floor for a whole one).
void BM_ProcessStartFloor(benchmark::State& state) {
  for (auto _ : state)
    if (RunProgram("/bin/true", {}, nullptr) != 0) state.SkipWithError("/bin/true failed");
}
BENCHMARK(BM_ProcessStartFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_PipeFloor(benchmark::State& state) {
  std::string picture;
  if (Run({"build", "blend.json", "--format", "svg"}, &picture) != 0) state.SkipWithError("the program failed");
  std::string text;
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) state.SkipWithError("no pipe");
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
    std::thread writer([&] {
      for (size_t at = 0; at < picture.size();) {
        const ssize_t n = ::write(fds[1], picture.data() + at, std::min<size_t>(picture.size() - at, 1 << 20));
        if (n <= 0) break;
        at += static_cast<size_t>(n);
      }
      ::close(fds[1]);
    });
    text.clear();
    for (ssize_t n; (n = ::read(fds[0], buffer.data(), buffer.size())) > 0;) text.append(buffer.data(), static_cast<size_t>(n));
    writer.join();
    ::close(fds[0]);
  }
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_PipeFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The frame files of one run of the program, read back: the bytes the baselines write.
const std::vector<std::pair<std::string, std::string>>& FrameFiles() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> f;
    const fs::path dir = TheFolder().dir / "frames";
    Run({"frames", "star.json", "--from", "0", "--to", std::to_string(kFrames - 1), "--out-dir", "frames"}, nullptr);
    for (const auto& e : fs::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      f.emplace_back(e.path().filename().string(), s.str());
    }
    fs::remove_all(dir);
    return f;
  }();
  return files;
}

// Arguments: the pictures of the blend (1) or the star's result files (0), the jobs (0: the
// program's default, -1: the usable cores given), and the frames.
void BM_Frames(benchmark::State& state) {
  const fs::path dir = TheFolder().dir / "frames";
  const bool pictures = state.range(0) != 0;
  const long long frames = state.range(2);
  cpu_set_t cores;
  const long long usable = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  const long long jobs = state.range(1) < 0 ? usable : state.range(1);
  std::vector<std::string> args = {"frames", pictures ? "blend_frames.json" : "star.json", "--from", "0", "--to",
                                   std::to_string(frames - 1), "--out-dir", "frames"};
  if (pictures) args.insert(args.end(), {"--format", "svg"});
  if (jobs != 0) args.insert(args.end(), {"--jobs", std::to_string(jobs)});
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    state.ResumeTiming();
    if (Run(args, nullptr) != 0) state.SkipWithError("the program failed");
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsIterationInvariantRate |
                                                                                    benchmark::Counter::kInvert);
  state.counters["jobs"] = static_cast<double>(jobs != 0 ? jobs : usable);
}
BENCHMARK(BM_Frames)
    ->ArgNames({"blend_svg", "jobs", "frames"})
    ->ArgsProduct({{0, 1}, {1, 0, -1}, {kFrames, 3}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

enum class Sync { kEach, kOnce, kNone };

// The frames' bytes written file by file through a temporary and a rename, synced as `sync`
// says.
void BM_FramesBaseline(benchmark::State& state, Sync sync) {
  const auto& files = FrameFiles();
  const fs::path dir = TheFolder().dir / "baseline";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(dir);
    fs::create_directories(dir);
    state.ResumeTiming();
    bool ok = true;
    std::vector<int> fds;
    for (const auto& [name, bytes] : files) {
      const std::string temporary = (dir / ("." + name + ".tmp")).string();
      const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      ok = ok && fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
      if (sync == Sync::kOnce) {
        ok = ok && ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
        fds.push_back(fd);
        continue;
      }
      ok = ok && (sync != Sync::kEach || ::fdatasync(fd) == 0) && ::close(fd) == 0 &&
           ::rename(temporary.c_str(), (dir / name).c_str()) == 0;
    }
    for (size_t i = 0; i < fds.size(); ++i) ok = ok && ::fdatasync(fds[i]) == 0 && ::close(fds[i]) == 0;
    for (size_t i = 0; i < fds.size(); ++i) {
      const std::string& name = files[i].first;
      ok = ok && ::rename((dir / ("." + name + ".tmp")).c_str(), (dir / name).c_str()) == 0;
    }
    if (sync == Sync::kOnce) {
      const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ok = ok && folder >= 0 && ::fsync(folder) == 0 && ::close(folder) == 0;
    }
    if (!ok) state.SkipWithError("cannot write the baseline's files");
  }
  state.counters["per_frame"] = benchmark::Counter(static_cast<double>(files.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(BM_FramesBaseline, sync_each, Sync::kEach)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FramesBaseline, sync_once, Sync::kOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_FramesBaseline, no_sync, Sync::kNone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
