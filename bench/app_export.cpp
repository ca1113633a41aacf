// app_export: the result writers on a result of a million knots (1000 curved splines of 1000
// knots, each overlay a tenth of that), into a string and into /dev/null.
//
// Baseline, beside each writer in the same run: the very bytes that writer produces, made
// once beforehand and written line by line through the same kind of OutputBuffer into the
// same target: the cost of moving the text without making it. Both report bytes/s; each
// writer row measures the baseline again itself (a few passes just before its own) and
// prints it as "baseline_MBps", with "of_baseline", its throughput as a fraction of the
// baseline's, so that a filtered run still shows what it is compared with.
//
// Rows "threads:N" write into a string on N writer threads (1, 2, 4, 8 and every usable core):
// each measures one thread itself, a few passes just before its own, and prints it as
// "one_thread_ms" with "speedup", the time on one thread over the time on N. The writers'
// own choice of threads (PieceSettings::threads 0) is the row "threads:default".
//
// A second reference row, "numbers_only", writes nothing but the numbers of the same text
// (read back from it once beforehand) through FormatFloat: the part of the writer's time
// that is the shortest round-trip number text, which no plain copy can show.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/export/number_format.h"
#include "app/export/parallel_pieces.h"
#include "app/export/result_writers.h"

namespace {

using tressor::BuildResult;
using tressor::OutputBuffer;

constexpr int kSplines = 1000;
constexpr int kKnots = 1000;

// Wavy closed curves with handles along the tangent, jittered so that the numbers carry
// the digits real results do.
void FillShape(BezierShape& shape, int splines, int knots, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
  for (int s = 0; s < splines; ++s) {
    Spline3D* sp = shape.NewSpline(KTYPE_BEZIER);
    sp->Reserve(knots);
    float cx = 37.0f * static_cast<float>(s % 40), cy = 29.0f * static_cast<float>(s / 40);
    for (int k = 0; k < knots; ++k) {
      float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(knots);
      float r = 12.0f + 3.0f * std::sin(7.0f * a);
      Point3 p(cx + r * std::cos(a) + jitter(rng), cy + r * std::sin(a) + jitter(rng), 0.25f * std::sin(3.0f * a));
      Point3 t(-std::sin(a) * 0.03f, std::cos(a) * 0.03f, 0.001f);
      sp->AddKnot(SplineKnot(KTYPE_BEZIER, LTYPE_CURVE, p, p - t, p + t));
    }
    sp->SetClosed(1);
  }
}

struct BenchResult {
  BezierShape shape, path, keys, selected;
  BuildResult result;
};

const BuildResult& MillionKnots() {
  static const std::unique_ptr<BenchResult> r = [] {
    auto b = std::make_unique<BenchResult>();
    FillShape(b->shape, kSplines, kKnots, 1);
    FillShape(b->path, 1, kKnots * 100, 2);
    FillShape(b->keys, kSplines / 10, kKnots, 3);
    FillShape(b->selected, kSplines / 10, kKnots, 4);
    tressor::ObjectResult o;
    o.name = "Tressor01";
    o.transform = RotateZMatrix(0.3f) * TransMatrix(Point3(100.5f, -20.25f, 3));
    o.shape = &b->shape;
    o.path = &b->path;
    o.keyCopies = &b->keys;
    o.selectedCopies = &b->selected;
    for (int i = 0; i < kSplines; ++i) {
      tressor::CopyRecord c;
      c.copy = i, c.section = i / 100, c.order = i % 7 - 2, c.shape = i % 3, c.spline = 0;
      c.placement = RotateZMatrix(0.001f * static_cast<float>(i)) * TransMatrix(Point3(0.5f * static_cast<float>(i), 1, 0));
      o.copies.push_back(c);
    }
    o.interp = InterpSettings{2, true, false};
    b->result.objects.push_back(o);
    return b;
  }();
  return r->result;
}

enum class Format { kJson, kSvg, kObj };

void Write(Format f, OutputBuffer& out) {
  const BuildResult& r = MillionKnots();
  switch (f) {
    case Format::kJson: tressor::WriteResultJson(out, r); break;
    case Format::kSvg: tressor::WriteResultSvg(out, r, tressor::SvgOptions{}); break;
    case Format::kObj: tressor::WriteResultObj(out, r); break;
  }
}

// The writer's text, made once, cut into its lines, with the numbers in it.
struct Text {
  std::string all;
  std::vector<std::string_view> lines;
  std::vector<float> numbers;
};

bool StartsNumber(const std::string_view v, size_t at) {
  const char c = v[at];
  if (c >= '0' && c <= '9') return at == 0 || !(std::isalnum(static_cast<unsigned char>(v[at - 1])) || v[at - 1] == '_' || v[at - 1] == '#');
  return c == '-' && at + 1 < v.size() && v[at + 1] >= '0' && v[at + 1] <= '9' && (at == 0 || !std::isalnum(static_cast<unsigned char>(v[at - 1])));
}
const Text& TextOf(Format f) {
  static std::map<Format, std::unique_ptr<Text>> cache;
  auto& t = cache[f];
  if (!t) {
    t = std::make_unique<Text>();
    {
      OutputBuffer out(t->all);
      Write(f, out);
    }
    std::string_view v = t->all;
    for (size_t at = 0; at < v.size();) {
      size_t end = v.find('\n', at);
      end = end == std::string_view::npos ? v.size() : end + 1;
      t->lines.push_back(v.substr(at, end - at));
      at = end;
    }
    for (size_t at = 0; at < v.size();) {
      if (!StartsNumber(v, at)) {
        ++at;
        continue;
      }
      float x = 0;
      auto res = std::from_chars(v.data() + at, v.data() + v.size(), x);
      if (res.ec == std::errc()) t->numbers.push_back(x);
      at = res.ptr > v.data() + at ? static_cast<size_t>(res.ptr - v.data()) : at + 1;
    }
  }
  return *t;
}

enum class Sink { kString, kDevNull };

// Runs `body` into a fresh OutputBuffer over the target `passes` times (0: as the state
// asks) and gives the throughput in bytes/s.
template <typename Body>
double Measure(benchmark::State* state, int passes, Sink sink, std::string& target, std::FILE* devNull, Body&& body) {
  double seconds = 0;
  uint64_t bytes = 0;
  auto pass = [&] {
    target.clear();
    auto t0 = std::chrono::steady_clock::now();
    {
      auto out = sink == Sink::kDevNull ? std::make_unique<OutputBuffer>(devNull) : std::make_unique<OutputBuffer>(target);
      body(*out);
      out->Flush();
      bytes += out->BytesWritten();
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(target.data());
  };
  if (state) {
    for (auto _ : *state) pass();
    state->SetBytesProcessed(static_cast<int64_t>(bytes));
  } else {
    for (int i = 0; i < passes; ++i) pass();
  }
  return bytes / seconds;
}

void CopyLines(const Text& text, OutputBuffer& out) {
  for (std::string_view line : text.lines) out.Write(line);
}

// Whole numbers (indexes, counts) as the writers write them, through FormatInt.
void NumbersOnly(const Text& text, OutputBuffer& out) {
  for (float x : text.numbers) {
    char* p = out.Reserve(tressor::kFloatRoom + 1);
    const bool whole = std::fabs(x) < 16777216.0f && x == std::trunc(x);
    p = whole ? tressor::FormatInt(p, static_cast<int64_t>(x)) : tressor::FormatFloat(p, x);
    *p++ = ' ';
    out.Commit(p);
  }
}

enum class Row { kBaseline, kNumbersOnly, kWriter };

void Bench(benchmark::State& state, Format f, Sink sink, Row row) {
  const Text& text = TextOf(f);
  std::string target;
  target.reserve(text.all.size());
  std::FILE* devNull = sink == Sink::kDevNull ? std::fopen("/dev/null", "wb") : nullptr;
  if (sink == Sink::kDevNull && !devNull) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  state.counters["MB"] = static_cast<double>(text.all.size()) / 1e6;
  switch (row) {
    case Row::kBaseline:
      Measure(&state, 0, sink, target, devNull, [&](OutputBuffer& out) { CopyLines(text, out); });
      break;
    case Row::kNumbersOnly:
      Measure(&state, 0, sink, target, devNull, [&](OutputBuffer& out) { NumbersOnly(text, out); });
      state.counters["numbers_M"] = static_cast<double>(text.numbers.size()) / 1e6;
      break;
    case Row::kWriter: {
      // The baseline for this row, measured here, under the same conditions.
      const double baseline =
          Measure(nullptr, 5, sink, target, devNull, [&](OutputBuffer& out) { CopyLines(text, out); });
      const double rate = Measure(&state, 0, sink, target, devNull, [&](OutputBuffer& out) { Write(f, out); });
      if (sink == Sink::kString && target != text.all) state.SkipWithError("the text differs between runs");
      state.counters["baseline_MBps"] = baseline / 1e6;
      state.counters["of_baseline"] = rate / baseline;
      break;
    }
  }
  if (devNull) std::fclose(devNull);
}

// The writer into a string on `threads` threads (0: the writers' own choice), against one
// thread measured in the same row.
void BenchThreads(benchmark::State& state, Format f, unsigned threads) {
  const Text& text = TextOf(f);
  std::string target;
  target.reserve(text.all.size());
  const tressor::PieceSettings saved = tressor::GetPieceSettings();
  auto on = [&](unsigned n) {
    tressor::PieceSettings s = saved;
    s.threads = n;
    tressor::SetPieceSettings(s);
  };
  auto write = [&](OutputBuffer& out) { Write(f, out); };
  on(1);
  const double one = Measure(nullptr, 3, Sink::kString, target, nullptr, write);
  on(threads);
  const double rate = Measure(&state, 0, Sink::kString, target, nullptr, write);
  tressor::SetPieceSettings(saved);
  if (target != text.all) state.SkipWithError("the text differs from one thread's");
  state.counters["threads"] = threads != 0 ? threads : tressor::PiecePool().Threads();
  state.counters["one_thread_ms"] = 1e3 * static_cast<double>(text.all.size()) / one;
  state.counters["speedup"] = rate / one;
}

void RegisterThreads(const char* name, Format f) {
  std::vector<unsigned> counts = {1, 2, 4, 8};
  if (tressor::UsableCores() > 8) counts.push_back(tressor::UsableCores());
  counts.push_back(0);
  for (unsigned n : counts) {
    const std::string row = std::string("export_") + name + "/string/threads:" + (n ? std::to_string(n) : "default");
    benchmark::RegisterBenchmark(row.c_str(), BenchThreads, f, n)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
  }
}

void Register(const char* name, Format f) {
  for (auto [sinkName, sink] : {std::pair{"string", Sink::kString}, std::pair{"devnull", Sink::kDevNull}}) {
    const std::string base = std::string("export_") + name + "/" + sinkName;
    benchmark::RegisterBenchmark((base + "/baseline_plain_write").c_str(), Bench, f, sink, Row::kBaseline)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // These passes take the better part of a second: a few of them steady the figure.
    benchmark::RegisterBenchmark((base + "/numbers_only").c_str(), Bench, f, sink, Row::kNumbersOnly)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
    benchmark::RegisterBenchmark((base + "/writer").c_str(), Bench, f, sink, Row::kWriter)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(2.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // TRESSOR_BENCH_THREADS=N runs the writers on N threads rather than on every core: with 1,
  // the rows measure the work itself, which the machine's other load disturbs less.
  if (const char* t = std::getenv("TRESSOR_BENCH_THREADS")) {
    tressor::PieceSettings s = tressor::GetPieceSettings();
    s.threads = static_cast<unsigned>(std::strtoul(t, nullptr, 10));
    tressor::SetPieceSettings(s);
  }
  Register("json", Format::kJson);
  Register("svg", Format::kSvg);
  Register("obj", Format::kObj);
  RegisterThreads("json", Format::kJson);
  RegisterThreads("svg", Format::kSvg);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
