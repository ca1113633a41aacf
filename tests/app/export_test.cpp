// The result writers: number text, the buffered output, and the three formats
// read back (JSON with nlohmann, SVG with pugixml and a path-data reader of our own, OBJ by
// hand) and compared with the geometry they were written from.

#include "app/export/result_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/export/number_format.h"
#include "app/export/output_buffer.h"
#include "app/export/parallel_pieces.h"
#include "app/export/shortest_float.h"
#include "host/geometry/poly_shape.h"

#include <sys/resource.h>

using nlohmann::ordered_json;
using tressor::BuildResult;
using tressor::ObjectResult;
using tressor::OutputBuffer;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------------------------------------
// Scenes

SplineKnot Knot(Point3 p, Point3 in, Point3 out, int ktype = KTYPE_BEZIER, int ltype = LTYPE_CURVE) {
  return SplineKnot(ktype, ltype, p, in, out);
}

Spline3D* AddSpline(BezierShape& shape, std::vector<SplineKnot> knots, bool closed) {
  auto* s = shape.NewSpline();
  for (const SplineKnot& k : knots) s->AddKnot(k);
  s->SetClosed(closed ? 1 : 0);
  return s;
}

// Two objects: one turned, scaled and moved, with every overlay; one only moved, adaptive,
// without overlays. The shapes live as long as the scene.
struct Scene {
  BezierShape out1, path1, keys1, sel1, out2;
  BuildResult result;
};

std::unique_ptr<Scene> SampleScene() {
  auto sc = std::make_unique<Scene>();
  // Open: curve, straight line (its handles are ignored), curve; knots of every type.
  AddSpline(sc->out1,
            {Knot({0, 0, 0}, {-1, -1, 0}, {1, 2, 0}, KTYPE_BEZIER),
             Knot({4, 1, 0.5f}, {3, 3, 0}, {9, 9, 9}, KTYPE_CORNER, LTYPE_LINE),
             Knot({8, 0, 1}, {7, -2, 1}, {9, 2, 1}, KTYPE_AUTO),
             Knot({10, 5, 0}, {10, 3, 0}, {10, 7, 0}, KTYPE_BEZIER_CORNER)},
            false);
  AddSpline(sc->out1,
            {Knot({0, 0, 0}, {0, -1, 0}, {0, 1, 0}), Knot({2, 3, 0}, {1, 3, 0}, {3, 3, 0}),
             Knot({4, 0, 0}, {4, 1, 0}, {4, -1, 0})},
            true);
  AddSpline(sc->path1, {Knot({-30, 0, 0}, {-30, 0, 0}, {-20, 0, 0}), Knot({0, 0, 0}, {-10, 0, 0}, {0, 0, 0})},
            false);
  AddSpline(sc->keys1, {Knot({0, 0, 0}, {0, 0, 0}, {1, 0, 0}), Knot({2, 1, 0}, {1, 1, 0}, {2, 1, 0})}, false);
  AddSpline(sc->sel1, {Knot({4, 1, 0}, {4, 1, 0}, {5, 1, 0}), Knot({6, 2, 0}, {5, 2, 0}, {6, 2, 0})}, false);
  AddSpline(sc->out2,
            {Knot({0, 0, 0}, {-2, 1, 0}, {2, -1, 0}), Knot({5, 0, 0}, {5, -2, 0}, {5, 2, 0}),
             Knot({5, 5, 0}, {6, 5, 0}, {4, 5, 0})},
            true);

  ObjectResult a;
  a.name = "Tressor01";
  a.transform = ScaleMatrix(Point3(1.5f, 1.5f, 1.5f)) * RotateZMatrix(0.5235988f) * TransMatrix(Point3(10, -5, 2));
  a.shape = &sc->out1;
  a.path = &sc->path1;
  a.keyCopies = &sc->keys1;
  a.selectedCopies = &sc->sel1;
  tressor::CopyRecord c0;
  c0.copy = 0, c0.section = 0, c0.order = -2, c0.shape = 0, c0.spline = 0;
  tressor::CopyRecord c1;
  c1.copy = 1, c1.section = 1, c1.order = 3, c1.shape = 1, c1.spline = 0;
  c1.placement = TransMatrix(Point3(0.1f, -7, 1e-7f));
  a.copies = {c0, c1};
  a.interp = InterpSettings{3, true, false};

  ObjectResult b;
  b.name = "Tressor02";
  b.transform = TransMatrix(Point3(50, 40, 0));
  b.shape = &sc->out2;
  b.interp = InterpSettings{-1, false, false};

  sc->result.time = 2400;
  sc->result.objects = {a, b};
  return sc;
}

// Writes into a string through a small block, so that every writer crosses block ends.
template <typename F>
std::string Render(F&& write) {
  std::string s;
  {
    OutputBuffer out(s, 4096);
    write(out);
  }
  return s;
}

std::string Json(const BuildResult& r) {
  return Render([&](OutputBuffer& o) { tressor::WriteResultJson(o, r); });
}
std::string Svg(const BuildResult& r, const tressor::SvgOptions& opt = {}) {
  return Render([&](OutputBuffer& o) { tressor::WriteResultSvg(o, r, opt); });
}
std::string Obj(const BuildResult& r) {
  return Render([&](OutputBuffer& o) { tressor::WriteResultObj(o, r); });
}

float ParseFloat(std::string_view s) {
  float v = kNaN;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(res.ec == std::errc() && res.ptr == s.data() + s.size()) << "not a number: '" << s << "'";
  return v;
}

double ParseDouble(std::string_view s) {
  double v = std::numeric_limits<double>::quiet_NaN();
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(res.ec == std::errc() && res.ptr == s.data() + s.size()) << "not a number: '" << s << "'";
  return v;
}

// Equal to the bit, except that zero is written without a sign and so reads back as +0.
void ExpectSameBits(float got, float want, const std::string& where) {
  uint32_t w = want == 0.0f ? 0u : std::bit_cast<uint32_t>(want);
  EXPECT_EQ(std::bit_cast<uint32_t>(got), w) << where << ": " << got << " vs " << want;
}

// ---------------------------------------------------------------------------------------------
// Number text

TEST(NumberFormat, TableOfValues) {
  const float denormMin = std::numeric_limits<float>::denorm_min();
  const struct {
    float v;
    const char* text;
  } cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {-250.0f, "-250"},
      {65536.0f, "65536"},
      {99999.0f, "99999"},
      {100000.0f, "1e+05"},       // shorter than "100000"
      {123456.0f, "123456"},      // shorter than "1.23456e+05"
      {16777216.0f, "16777216"},  // 2^24
      {0.1f, "0.1"},
      {-0.3f, "-0.3"},
      {1.5f, "1.5"},
      {1e-7f, "1e-07"},
      {3.4028235e38f, "3.4028235e+38"},
      {-std::numeric_limits<float>::max(), "-3.4028235e+38"},
      {std::numeric_limits<float>::min(), "1.1754944e-38"},
      {denormMin, "1e-45"},
      {3 * denormMin, "4e-45"},
      {std::bit_cast<float>(0x007FFFFFu), "1.1754942e-38"},  // the largest denormal
      {1.0f / 3.0f, "0.33333334"},
      {kNaN, "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(tressor::FloatText(c.v), c.text) << "bits " << std::bit_cast<uint32_t>(c.v);

  EXPECT_EQ(tressor::DoubleText(-0.0), "0");
  EXPECT_EQ(tressor::DoubleText(0.1), "0.1");
  EXPECT_EQ(tressor::DoubleText(4096.0), "4096");
  EXPECT_EQ(tressor::DoubleText(1e300), "1e+300");
  EXPECT_EQ(tressor::DoubleText(std::numeric_limits<double>::quiet_NaN()), "null");
}

// Every float text must read back to the same bits and be std::to_chars' shortest form (the
// whole-number shortcut included), within the stated length.
TEST(NumberFormat, ShortestRoundTripForAnyFloat) {
  auto check = [](float v) {
    std::string text = tressor::FloatText(v);
    ASSERT_LE(text.size(), tressor::kMaxFloatChars);
    char ref[64];
    std::string want(ref, std::to_chars(ref, ref + sizeof ref, v).ptr);
    ASSERT_EQ(text, want) << "bits " << std::bit_cast<uint32_t>(v);
    ExpectSameBits(ParseFloat(text), v, text);
  };
  for (int i = -120000; i <= 120000; ++i) check(static_cast<float>(i));           // whole numbers
  for (int i = -2000; i <= 2000; ++i) check(static_cast<float>(i) + 0.5f);        // halves near them
  std::mt19937 rng(7);
  for (int i = 0; i < 300000; ++i) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (std::isfinite(v) && v != 0.0f) check(v);
  }
}

// The float routine against std::to_chars across the whole range: a sweep of bit patterns,
// and every power of two with its neighbours (where the interval below is half as wide).
void ExpectAsToChars(float v) {
  char got[tressor::kFloatRoom], want[64];
  const std::string_view g(got, tressor::FormatFloat(got, v)), w(want, std::to_chars(want, want + sizeof want, v).ptr);
  ASSERT_EQ(g, w) << "bits 0x" << std::hex << std::bit_cast<uint32_t>(v);
}

TEST(NumberFormat, FloatTextAsToCharsOverTheRange) {
  constexpr uint32_t kFinite = 0x7f800000u;
  for (uint32_t bits = 1; bits < kFinite; bits += 4099) ExpectAsToChars(std::bit_cast<float>(bits));
  for (uint32_t bits = 0x00800000u; bits < kFinite; bits += 0x00800000u) {  // each binade's start
    for (uint32_t b : {bits - 2, bits - 1, bits, bits + 1, bits + 2}) {
      ExpectAsToChars(std::bit_cast<float>(b));
      ExpectAsToChars(-std::bit_cast<float>(b));
    }
  }
  for (uint32_t bits = 1; bits < 64; ++bits) ExpectAsToChars(std::bit_cast<float>(bits));  // the tiniest
}

// A run of numbers reads as the numbers one by one with the separator between them, with
// the quick cases (zero, whole, not finite) anywhere among the others, in every build of
// the routines this processor runs.
TEST(NumberFormat, FloatRunsReadAsSingleFloats) {
  const float mixed[] = {0.1f, 0.0f, -0.0f, 1e-45f, kNaN, -123.456f, 65536.0f, kInf, 3.4028235e38f,
                         -kInf, 99999.0f, 100000.0f, 1.5e-7f, -7.0f, 1234567.9f, 0.30000001f};
  std::vector<float> sweep;
  for (uint32_t bits = 1; bits < 0x7f800000u; bits += 1000003) sweep.push_back(std::bit_cast<float>(bits ^ (bits << 31)));
  for (const tressor::FloatBuild& build : tressor::FloatBuilds()) {
    for (std::string_view sep : {" ", ", "}) {
      for (const std::vector<float>& values : {std::vector<float>(std::begin(mixed), std::end(mixed)), sweep}) {
        for (size_t n = 1; n <= tressor::kFloatBatch; ++n) {
          for (size_t at = 0; at + n <= values.size(); at += n) {
            std::string want;
            for (size_t i = at; i < at + n; ++i) {
              if (i > at) want += sep;
              want += tressor::FloatText(values[i]);
            }
            std::vector<char> got(n * (tressor::kFloatRoom + 2));
            const std::string_view g(got.data(), static_cast<size_t>(build.run(got.data(), &values[at], n, sep) - got.data()));
            ASSERT_EQ(g, want) << build.name << ": " << n << " numbers from " << at;
          }
        }
      }
    }
  }
}

// Every finite float, on all cores, alone and in runs of eight, in every build of the
// routines this processor runs: a minute on 15 cores in the normal build. Run it with
// --gtest_also_run_disabled_tests after touching the float routine.
TEST(NumberFormat, DISABLED_FloatTextAsToCharsForEveryFloat) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  const std::vector<tressor::FloatBuild> builds = tressor::FloatBuilds();
  constexpr uint32_t kRun = 8;
  constexpr uint32_t kFinite = 0x7f800000u;
  std::atomic<uint32_t> mismatch{0};
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      char got[kRun * (tressor::kFloatRoom + 2)], want[kRun * 64];
      float run[kRun];
      for (uint32_t first = kRun * t; first < kFinite && mismatch == 0; first += kRun * threads) {
        char* w = want;
        for (uint32_t i = 0; i < kRun; ++i) {
          const uint32_t bits = first + i < kFinite ? first + i : first;
          run[i] = std::bit_cast<float>(bits);
          if (i > 0) *w++ = ' ';
          char* one = w;
          w = std::to_chars(w, want + sizeof want, run[i]).ptr;
          for (const tressor::FloatBuild& build : builds) {
            const std::string_view g(got, build.one(got, run[i]));
            if (g != std::string_view(one, static_cast<size_t>(w - one))) mismatch = bits;
          }
        }
        for (const tressor::FloatBuild& build : builds) {
          const std::string_view g(got, static_cast<size_t>(build.run(got, run, kRun, " ") - got));
          if (g != std::string_view(want, static_cast<size_t>(w - want))) mismatch = first;
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(mismatch, 0u) << "first mismatch found at or after bits 0x" << std::hex << mismatch.load();
}

TEST(NumberFormat, IntegersAndDoublesAtTheirLimits) {
  char buf[tressor::kMaxIntChars];
  EXPECT_EQ(std::string(buf, tressor::FormatInt(buf, std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  char dbuf[tressor::kMaxDoubleChars];
  const double v = -2.2250738585072014e-308;
  std::string text(dbuf, tressor::FormatDouble(dbuf, v));
  EXPECT_EQ(text, "-2.2250738585072014e-308");
  EXPECT_EQ(std::stod(text), v);
}

// ---------------------------------------------------------------------------------------------
// Output buffer

// Mixed puts, short and long writes and reservations across block ends come out in order,
// into a string and into a buffer that keeps its text itself.
void FeedMixed(OutputBuffer& out, std::string& want) {
  for (size_t n : {1u, 7u, 4095u, 4096u, 4097u, 9000u, 3u, 20000u, 1u}) {
    std::string piece(n, static_cast<char>('a' + n % 26));
    out.Write(piece);
    want += piece;
    // Text assembled elsewhere, small and past the size that bypasses the block.
    const std::string assembled(n * 4, static_cast<char>('A' + n % 26));
    out.WriteAssembled(assembled);
    want += assembled;
    out.Put('|');
    want += '|';
    char* p = out.Reserve(tressor::kFloatRoom);
    out.Commit(tressor::FormatFloat(p, 0.25f));
    want += "0.25";
  }
}

TEST(OutputBufferTest, StringTargetKeepsEverythingInOrder) {
  for (size_t block : {size_t{1}, size_t{4096}, size_t{5000}, size_t{1} << 20}) {
    std::string got, want;
    {
      OutputBuffer out(got, block);
      FeedMixed(out, want);
      EXPECT_EQ(out.BytesWritten(), want.size());
    }
    EXPECT_EQ(got, want) << "block " << block;
  }
}

// The in-memory buffer grows to hold it all; emptied, it starts again at the front and its
// count of bytes goes on.
TEST(OutputBufferTest, InMemoryTextGrowsAndEmpties) {
  for (size_t block : {size_t{1}, size_t{4096}, size_t{5000}, size_t{1} << 20}) {
    OutputBuffer out(OutputBuffer::InMemory{}, block);
    std::string want;
    FeedMixed(out, want);
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(out.Text(), want) << "block " << block;
    const uint64_t first = out.BytesWritten();
    EXPECT_EQ(first, want.size());
    out.Clear();
    EXPECT_EQ(out.Buffered(), 0u);
    EXPECT_EQ(out.BytesWritten(), first);
    want.clear();
    FeedMixed(out, want);
    EXPECT_EQ(out.Text(), want) << "block " << block << ", after Clear";
    EXPECT_EQ(out.BytesWritten(), first + want.size());
  }
}

TEST(OutputBufferTest, FileTargetReportsAFullDisk) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  if (!f) GTEST_SKIP() << "no /dev/full here";
  {
    OutputBuffer out(f, 4096);
    std::string chunk(10000, 'x');
    for (int i = 0; i < 10; ++i) out.Write(chunk);
    EXPECT_FALSE(out.Flush());
    EXPECT_FALSE(out.Ok());
    EXPECT_EQ(out.Error(), ENOSPC);
    out.Write(chunk);  // further writes are dropped, the first error stays
    EXPECT_EQ(out.Error(), ENOSPC);
  }
  std::fclose(f);
}

// A file target says each time another step of bytes has gone to the file (so that the disk
// can be set writing them), counted over what was handed over, not what was written into
// the buffer; the bytes arrive whole.
TEST(OutputBufferTest, FileTargetSaysWhenEachStepHasGone) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  std::vector<long> seen;
  {
    OutputBuffer out(f, 4096);
    out.EveryDelivered(10000, [&] { seen.push_back(std::ftell(f)); });
    const std::string chunk(3000, 'x');
    for (int i = 0; i < 12; ++i) out.Write(chunk);
    EXPECT_EQ(seen.size(), 2u);  // 32768 bytes handed over in blocks so far
    EXPECT_TRUE(out.Flush());
  }
  EXPECT_EQ(seen, (std::vector<long>{12288, 24576, 36000}));
  EXPECT_EQ(std::ftell(f), 36000);
  std::fclose(f);
}

// Runs of assembled texts (empty ones among them) come out whole and in order after what
// was buffered before them, into a buffered file stream, a string and an in-memory buffer.
TEST(OutputBufferTest, RunsOfAssembledTextsArriveInOrder) {
  std::vector<std::string> texts;
  for (size_t n : {0u, 5u, 40000u, 0u, 1u, 70000u, 3u, 0u})
    texts.emplace_back(n, static_cast<char>('a' + texts.size()));
  std::vector<std::string_view> views(texts.begin(), texts.end());
  const auto feed = [&](OutputBuffer& out, std::span<const std::string_view> run) {
    out.Write("head");
    out.WriteAssembled(run);
    out.Write("tail");
  };
  // Small runs go through the block, large ones to the target directly.
  for (size_t count : {size_t{2}, views.size()}) {
    const std::span<const std::string_view> run(views.data(), count);
    std::string expected = "head";
    for (std::string_view t : run) expected += t;
    expected += "tail";

    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    ASSERT_GE(std::fputs("before ", f), 0);  // held in the stream's own buffer
    {
      OutputBuffer out(f, 4096);
      feed(out, run);
      EXPECT_EQ(out.BytesWritten(), expected.size());
      EXPECT_TRUE(out.Flush());
    }
    std::string got(static_cast<size_t>(std::ftell(f)), '\0');
    std::rewind(f);
    ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
    std::fclose(f);
    EXPECT_EQ(got, "before " + expected) << count << " texts";

    std::string str;
    {
      OutputBuffer out(str, 4096);
      feed(out, run);
    }
    EXPECT_EQ(str, expected) << count << " texts";
    OutputBuffer memory(OutputBuffer::InMemory{}, 4096);
    feed(memory, run);
    EXPECT_EQ(memory.Text(), expected) << count << " texts";
  }
}

// A file that takes only part of a run (here the size limit of the process ends it within
// the third text) holds exactly the bytes before that point, and the failure is reported.
TEST(OutputBufferTest, ARunCutShortKeepsItsPrefixAndReportsTheFailure) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string a(40000, 'a'), b(50000, 'b'), c(40000, 'c');
  const std::string_view run[] = {a, b, c};
  int error = 0;
  {
    OutputBuffer out(f, 4096);
    out.WriteAssembled(run);
    EXPECT_FALSE(out.Flush());
    error = out.Error();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, EFBIG);
  std::string got(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  ASSERT_EQ(std::fread(got.data(), 1, got.size(), f), got.size());
  std::fclose(f);
  EXPECT_EQ(got, a + b + c.substr(0, 10000));
}

// ---------------------------------------------------------------------------------------------
// Result file (JSON)

std::vector<std::string> Keys(const ordered_json& j) {
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  return keys;
}

void ExpectVec(const ordered_json& j, const Point3& p, const std::string& where) {
  ASSERT_TRUE(j.is_array() && j.size() == 3) << where << ": " << j.dump();
  for (int i = 0; i < 3; ++i) ExpectSameBits(static_cast<float>(j[i].get<double>()), p[i], where);
}

void ExpectRows(const ordered_json& j, const Matrix3& m, const std::string& where) {
  ASSERT_TRUE(j.is_array() && j.size() == 4) << where;
  for (int r = 0; r < 4; ++r) ExpectVec(j[r], m.GetRow(r), where + " row " + std::to_string(r));
}

// The written shape is the shape: closed flags, points, drawn handles and types.
void ExpectShape(const ordered_json& j, const BezierShape* shape, const std::string& where) {
  ASSERT_EQ(Keys(j), std::vector<std::string>{"splines"}) << where;
  const int count = shape ? shape->SplineCount() : 0;
  ASSERT_EQ(j["splines"].size(), static_cast<size_t>(count)) << where;
  for (int i = 0; i < count; ++i) {
    const Spline3D& s = *shape->GetSpline(i);
    const ordered_json& js = j["splines"][i];
    ASSERT_EQ(Keys(js), (std::vector<std::string>{"closed", "knots"}));
    EXPECT_EQ(js["closed"].get<bool>(), s.Closed());
    ASSERT_EQ(js["knots"].size(), static_cast<size_t>(s.KnotCount()));
    for (int k = 0; k < s.KnotCount(); ++k) {
      const ordered_json& jk = js["knots"][k];
      std::string at = where + " spline " + std::to_string(i) + " knot " + std::to_string(k);
      ASSERT_EQ(Keys(jk), (std::vector<std::string>{"point", "in", "out", "type"})) << at;
      ExpectVec(jk["point"], s.GetKnotPoint(k), at + " point");
      // The handles are those the segments are drawn with.
      int prev = k > 0 ? k - 1 : (s.Closed() ? s.KnotCount() - 1 : -1);
      Point3 in = prev >= 0 ? s.GetSegment(prev).p2 : s.GetInVec(k);
      Point3 out = k < s.Segments() ? s.GetSegment(k).p1 : s.GetOutVec(k);
      ExpectVec(jk["in"], in, at + " in");
      ExpectVec(jk["out"], out, at + " out");
      static const char* const kTypes[] = {"auto", "corner", "bezier", "bezierCorner"};
      EXPECT_EQ(jk["type"], kTypes[s.GetKnotType(k)]) << at;
    }
  }
}

TEST(ResultJson, StructureKeyOrderAndValues) {
  auto sc = SampleScene();
  const std::string text = Json(sc->result);
  const ordered_json j = ordered_json::parse(text);

  ASSERT_EQ(Keys(j), (std::vector<std::string>{"format", "version", "time", "objects"}));
  EXPECT_EQ(j["format"], "tressor-shape");
  EXPECT_TRUE(j["version"].is_number_integer());
  EXPECT_EQ(j["version"], 1);
  EXPECT_EQ(j["time"], 2400);
  ASSERT_EQ(j["objects"].size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const ObjectResult& o = sc->result.objects[i];
    const ordered_json& jo = j["objects"][i];
    ASSERT_EQ(Keys(jo), (std::vector<std::string>{"name", "transform", "shape", "path", "keyCopies",
                                                  "selectedCopies", "copies"}));
    EXPECT_EQ(jo["name"], o.name);
    ExpectRows(jo["transform"], o.transform, o.name + " transform");
    ExpectShape(jo["shape"], o.shape, o.name + " shape");
    ExpectShape(jo["path"], o.path, o.name + " path");
    ExpectShape(jo["keyCopies"], o.keyCopies, o.name + " keyCopies");
    ExpectShape(jo["selectedCopies"], o.selectedCopies, o.name + " selectedCopies");
    ASSERT_EQ(jo["copies"].size(), o.copies.size());
    for (size_t c = 0; c < o.copies.size(); ++c) {
      const ordered_json& jc = jo["copies"][c];
      ASSERT_EQ(Keys(jc), (std::vector<std::string>{"copy", "section", "order", "shape", "spline", "placement"}));
      const tressor::CopyRecord& rec = o.copies[c];
      EXPECT_EQ(jc["copy"], rec.copy);
      EXPECT_EQ(jc["section"], rec.section);
      EXPECT_EQ(jc["order"], rec.order);
      EXPECT_EQ(jc["shape"], rec.shape);
      EXPECT_EQ(jc["spline"], rec.spline);
      ExpectRows(jc["placement"], rec.placement, "placement");
    }
  }
  // The line segment's handles sit on its chord, not where the knot keeps them.
  EXPECT_NE(j["objects"][0]["shape"]["splines"][0]["knots"][1]["out"], ordered_json::parse("[9, 9, 9]"));
  // Whole numbers without ".0", the identity as people write it.
  EXPECT_NE(text.find("\"transform\": [[1, 0, 0], [0, 1, 0], [0, 0, 1], [50, 40, 0]]"), std::string::npos);
  EXPECT_EQ(text.find(".0,"), std::string::npos);
}

TEST(ResultJson, FloatsRoundTripBitForBit) {
  const float denormMin = std::numeric_limits<float>::denorm_min();
  std::vector<float> values = {0.1f,  1.0f / 3.0f, 1e-7f,     3.4028235e38f,
                               -std::numeric_limits<float>::min(), denormMin, 77 * denormMin, -0.0f,
                               1e10f, 123456.78f, 16777217.0f};
  std::mt19937 rng(11);
  while (values.size() < 3000) {
    float v = std::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (std::isfinite(v)) values.push_back(v);
  }
  BezierShape shape;
  Spline3D* s = shape.NewSpline();
  for (size_t i = 0; i + 9 <= values.size(); i += 9)
    s->AddKnot(Knot({values[i], values[i + 1], values[i + 2]}, {values[i + 3], values[i + 4], values[i + 5]},
                    {values[i + 6], values[i + 7], values[i + 8]}));
  BuildResult r;
  ObjectResult o;
  o.name = "many";
  o.transform = Matrix3(Point3(values[0], values[1], values[2]), Point3(values[3], values[4], values[5]),
                        Point3(values[6], values[7], values[8]), Point3(values[9], values[10], values[11]));
  o.shape = &shape;
  r.objects = {o};

  const std::string text = Json(r);
  const ordered_json j = ordered_json::parse(text);
  ExpectRows(j["objects"][0]["transform"], o.transform, "transform");
  ExpectShape(j["objects"][0]["shape"], &shape, "shape");
  // Negative zero comes back as zero: no number is "-0" (an exponent such as e-07 is fine).
  for (size_t at = text.find("-0"); at != std::string::npos; at = text.find("-0", at + 1))
    EXPECT_TRUE(text[at - 1] == 'e' || text[at + 2] == '.' || text[at + 2] == 'e') << text.substr(at - 1, 12);
}

TEST(ResultJson, EmptyResultsAndShapes) {
  BuildResult none;
  none.time = -160;
  const ordered_json j0 = ordered_json::parse(Json(none));
  EXPECT_EQ(j0, ordered_json::parse(R"({"format": "tressor-shape", "version": 1, "time": -160, "objects": []})"));

  BezierShape empty, oneEmptySpline;
  oneEmptySpline.NewSpline()->SetClosed(1);
  oneEmptySpline.AddSpline(nullptr);  // a missing spline keeps its place: spline i is copy i
  BuildResult r;
  ObjectResult o;
  o.name = "";
  o.shape = &oneEmptySpline;
  o.path = &empty;  // keyCopies and selectedCopies stay null
  r.objects = {o};
  const ordered_json j = ordered_json::parse(Json(r))["objects"][0];
  EXPECT_EQ(j["name"], "");
  EXPECT_EQ(j["shape"], ordered_json::parse(
                            R"({"splines": [{"closed": true, "knots": []}, {"closed": false, "knots": []}]})"));
  for (const char* key : {"path", "keyCopies", "selectedCopies"})
    EXPECT_EQ(j[key], ordered_json::parse(R"({"splines": []})")) << key;
  EXPECT_EQ(j["copies"], ordered_json::array());
}

// Non-finite numbers are written as null; everything around them stays readable.
TEST(ResultJson, NonFiniteNumbersAreNull) {
  BezierShape shape;
  AddSpline(shape, {Knot({kNaN, 1, 2}, {kInf, 0, 0}, {0, -kInf, 0}), Knot({1, 1, 1}, {1, 1, 1}, {1, 1, 1})}, false);
  BuildResult r;
  ObjectResult o;
  o.name = "bad";
  o.transform.SetTrans(Point3(kNaN, 0, 5));
  o.shape = &shape;
  tressor::CopyRecord c;
  c.placement.SetRow(0, Point3(kInf, 0, 0));
  o.copies = {c};
  r.objects = {o};

  const std::string text = Json(r);
  for (const char* word : {"nan", "inf", "NaN", "Infinity"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  const ordered_json j = ordered_json::parse(text)["objects"][0];
  EXPECT_EQ(j["transform"][3], ordered_json::parse("[null, 0, 5]"));
  EXPECT_EQ(j["copies"][0]["placement"][0], ordered_json::parse("[null, 0, 0]"));
  const ordered_json& k0 = j["shape"]["splines"][0]["knots"][0];
  EXPECT_EQ(k0["point"], ordered_json::parse("[null, 1, 2]"));
  EXPECT_EQ(k0["in"], ordered_json::parse("[null, 0, 0]"));
  EXPECT_EQ(k0["out"], ordered_json::parse("[0, null, 0]"));
  EXPECT_EQ(j["shape"]["splines"][0]["knots"][1]["point"], ordered_json::parse("[1, 1, 1]"));
}

TEST(ResultJson, NamesAreEscapedAndKeptValid) {
  const struct {
    std::string name, read;
  } cases[] = {
      {"quote\" back\\slash", "quote\" back\\slash"},
      {"line\nbreak\ttab\x01", "line\nbreak\ttab\x01"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93"},
      {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD("},   // not UTF-8: U+FFFD per byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // an encoded surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // an overlong '/'
      {"\xE2\x82" "A", "\xEF\xBF\xBD" "A"},                       // cut short: one U+FFFD
  };
  for (const auto& c : cases) {
    BuildResult r;
    ObjectResult o;
    o.name = c.name;
    r.objects = {o};
    ordered_json j;
    ASSERT_NO_THROW(j = ordered_json::parse(Json(r))) << c.read;
    EXPECT_EQ(j["objects"][0]["name"].get<std::string>(), c.read);
  }
}

// ---------------------------------------------------------------------------------------------
// Picture (SVG)

struct Pt {
  float x, y;
};
struct Subpath {
  Pt start;
  std::vector<std::array<Pt, 3>> segments;
  bool closed = false;
};

// Path data of the form the writer promises: M x y, then C x1 y1 x2 y2 x y, Z to close.
std::vector<Subpath> ParsePathData(const std::string& d) {
  std::istringstream in(d);
  std::vector<Subpath> paths;
  std::string tok;
  auto number = [&]() {
    std::string t;
    in >> t;
    return ParseFloat(t);
  };
  auto point = [&]() {
    float x = number();
    return Pt{x, number()};
  };
  while (in >> tok) {
    if (tok == "M") {
      paths.push_back(Subpath{point(), {}, false});
    } else if (tok == "C") {
      EXPECT_FALSE(paths.empty() || paths.back().closed) << "C outside a subpath";
      if (paths.empty()) break;
      Pt a = point(), b = point();
      paths.back().segments.push_back({a, b, point()});
    } else if (tok == "Z") {
      EXPECT_FALSE(paths.empty());
      if (!paths.empty()) paths.back().closed = true;
    } else {
      ADD_FAILURE() << "unexpected path token '" << tok << "'";
      break;
    }
  }
  return paths;
}

// The subpaths a shape should give: every spline with segments, in world space, y flipped.
std::vector<Subpath> Expected(const BezierShape& shape, const Matrix3& tm) {
  auto view = [&](const Point3& p) {
    Point3 w = tm.PointTransform(p);
    return Pt{w.x, -w.y};
  };
  std::vector<Subpath> paths;
  for (int i = 0; i < shape.SplineCount(); ++i) {
    const Spline3D& s = *shape.GetSpline(i);
    if (s.Segments() == 0) continue;
    Subpath sp{view(s.GetKnotPoint(0)), {}, s.Closed()};
    for (int g = 0; g < s.Segments(); ++g) {
      BezierSegment b = s.GetSegment(g);
      sp.segments.push_back({view(b.p1), view(b.p2), view(b.p3)});
    }
    paths.push_back(sp);
  }
  return paths;
}

void ExpectSamePaths(const std::vector<Subpath>& got, const std::vector<Subpath>& want, const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    std::string at = where + " subpath " + std::to_string(i);
    ExpectSameBits(got[i].start.x, want[i].start.x, at);
    ExpectSameBits(got[i].start.y, want[i].start.y, at);
    EXPECT_EQ(got[i].closed, want[i].closed) << at;
    ASSERT_EQ(got[i].segments.size(), want[i].segments.size()) << at;
    for (size_t g = 0; g < got[i].segments.size(); ++g)
      for (int k = 0; k < 3; ++k) {
        ExpectSameBits(got[i].segments[g][k].x, want[i].segments[g][k].x, at);
        ExpectSameBits(got[i].segments[g][k].y, want[i].segments[g][k].y, at);
      }
  }
}

struct ParsedSvg {
  pugi::xml_document doc;
  pugi::xml_node svg;
  double vbX = 0, vbY = 0, vbW = 0, vbH = 0;  // doubles: far from the origin a float is too coarse

  // The subpaths of one layer, all objects' paths in order.
  std::vector<Subpath> Layer(const char* id) const {
    std::vector<Subpath> all;
    for (pugi::xml_node p : svg.find_child_by_attribute("g", "id", id).children("path")) {
      auto some = ParsePathData(p.attribute("d").value());
      all.insert(all.end(), some.begin(), some.end());
    }
    return all;
  }
  bool Inside(Pt p, double margin) const {
    return p.x >= vbX + margin && p.x <= vbX + vbW - margin && p.y >= vbY + margin && p.y <= vbY + vbH - margin;
  }
};

std::unique_ptr<ParsedSvg> ParseSvg(const std::string& text) {
  auto s = std::make_unique<ParsedSvg>();
  pugi::xml_parse_result res = s->doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration);
  EXPECT_TRUE(res) << res.description() << " at " << res.offset << ": " << text.substr(res.offset, 60);
  s->svg = s->doc.child("svg");
  EXPECT_STREQ(s->svg.attribute("xmlns").value(), "http://www.w3.org/2000/svg");
  std::istringstream vb(s->svg.attribute("viewBox").value());
  std::string a, b, c, d;
  vb >> a >> b >> c >> d;
  s->vbX = ParseDouble(a), s->vbY = ParseDouble(b), s->vbW = ParseDouble(c), s->vbH = ParseDouble(d);
  return s;
}

std::vector<std::string> GroupIds(const ParsedSvg& s) {
  std::vector<std::string> ids;
  for (pugi::xml_node g : s.svg.children("g")) ids.push_back(g.attribute("id").value());
  return ids;
}

TEST(ResultSvg, OutputPathsAreTheCubicSegmentsInWorldSpace) {
  auto sc = SampleScene();
  auto svg = ParseSvg(Svg(sc->result));
  std::vector<Subpath> want = Expected(sc->out1, sc->result.objects[0].transform);
  std::vector<Subpath> second = Expected(sc->out2, sc->result.objects[1].transform);
  want.insert(want.end(), second.begin(), second.end());
  ExpectSamePaths(svg->Layer("shape"), want, "shape");
  // One path per object, named for people hovering over it.
  pugi::xml_node layer = svg->svg.find_child_by_attribute("g", "id", "shape");
  std::vector<std::string> titles;
  for (pugi::xml_node p : layer.children("path")) titles.push_back(p.child_value("title"));
  EXPECT_EQ(titles, (std::vector<std::string>{"Tressor01", "Tressor02"}));
  EXPECT_FALSE(std::string(svg->svg.child_value("title")).empty());
}

TEST(ResultSvg, OverlaysFollowTheOption) {
  auto sc = SampleScene();
  const Matrix3& tm = sc->result.objects[0].transform;
  auto with = ParseSvg(Svg(sc->result));
  EXPECT_EQ(GroupIds(*with), (std::vector<std::string>{"shape", "path", "keyCopies", "selectedCopies"}));
  ExpectSamePaths(with->Layer("path"), Expected(sc->path1, tm), "path");
  ExpectSamePaths(with->Layer("keyCopies"), Expected(sc->keys1, tm), "keyCopies");
  ExpectSamePaths(with->Layer("selectedCopies"), Expected(sc->sel1, tm), "selectedCopies");
  // Each layer has its own colour.
  std::vector<std::string> strokes;
  for (pugi::xml_node g : with->svg.children("g")) strokes.push_back(g.attribute("stroke").value());
  std::sort(strokes.begin(), strokes.end());
  EXPECT_EQ(std::unique(strokes.begin(), strokes.end()), strokes.end());

  tressor::SvgOptions noOverlays;
  noOverlays.overlays = false;
  auto without = ParseSvg(Svg(sc->result, noOverlays));
  EXPECT_EQ(GroupIds(*without), std::vector<std::string>{"shape"});
  // The path overlay reaches far to the left: only the picture with overlays makes room for it.
  Pt pathStart = Expected(sc->path1, tm)[0].start;
  EXPECT_TRUE(with->Inside(pathStart, 0));
  EXPECT_FALSE(without->Inside(pathStart, 0));
  EXPECT_LT(without->vbW, with->vbW);
}

// Every curve, sampled finely, lies in the view box with the margin to spare; the view box
// has the picture's proportions and its width. Also for a small drawing far from the
// origin, where the view box needs more digits than a float has (the rectangle's corners
// are floats there, so its samples stay on it).
TEST(ResultSvg, ViewBoxCoversEveryCurveWithTheMargin) {
  auto sc = SampleScene();
  BezierShape rect;
  const float x0 = 2097152.0f, y0 = -1048576.5f;  // 2^21: float steps of a quarter
  AddSpline(rect,
            {Knot({x0, y0, 0}, {x0, y0, 0}, {x0, y0, 0}, KTYPE_CORNER, LTYPE_LINE),
             Knot({x0 + 4, y0, 0}, {x0 + 4, y0, 0}, {x0 + 4, y0, 0}, KTYPE_CORNER, LTYPE_LINE),
             Knot({x0 + 4, y0 + 3, 0}, {x0 + 4, y0 + 3, 0}, {x0 + 4, y0 + 3, 0}, KTYPE_CORNER, LTYPE_LINE)},
            true);
  BuildResult far;
  ObjectResult o;
  o.name = "far";
  o.shape = &rect;
  far.objects = {o};

  for (const BuildResult* r : {&sc->result, &far})
    for (int width : {1024, 300}) {
      tressor::SvgOptions opt;
      opt.width = width;
      auto svg = ParseSvg(Svg(*r, opt));
      ASSERT_EQ(svg->svg.attribute("width").as_int(), width);
      const int height = svg->svg.attribute("height").as_int();
      EXPECT_NEAR(svg->vbW / svg->vbH, static_cast<double>(width) / height, 1e-4);
      const double marginUnits = 0.99 * opt.margin * svg->vbW / width;
      double minX = 1e30, maxX = -1e30;
      for (const ObjectResult& obj : r->objects)
        for (const BezierShape* shape : {obj.shape, obj.path, obj.keyCopies, obj.selectedCopies}) {
          if (!shape) continue;
          for (int i = 0; i < shape->SplineCount(); ++i) {
            const Spline3D& s = *shape->GetSpline(i);
            for (int g = 0; g < s.Segments(); ++g)
              for (int k = 0; k <= 64; ++k) {
                Point3 w = obj.transform.PointTransform(s.GetSegment(g).Eval(k / 64.0));
                EXPECT_TRUE(svg->Inside(Pt{w.x, -w.y}, marginUnits)) << obj.name << ": " << w.x << ", " << w.y;
                minX = std::min(minX, double{w.x}), maxX = std::max(maxX, double{w.x});
              }
          }
        }
      // Fitted, not merely covered: the drawing spans the width less the margins.
      EXPECT_NEAR((maxX - minX) / svg->vbW, (width - 2.0 * opt.margin) / width, 0.01);
    }
}

// The grid: lines at whole steps of one size, inside the view, a handful across it, with the
// world axes where the view holds them; none when asked for none, and none where the view
// is too far out for lines to be told apart (the step is below what the numbers there hold).
TEST(ResultSvg, GridLinesAreWholeStepsInsideTheView) {
  auto sc = SampleScene();
  auto svg = ParseSvg(Svg(sc->result));
  pugi::xml_node grid = svg->svg.find_child_by_attribute("path", "id", "grid");
  ASSERT_TRUE(grid);
  std::istringstream d(grid.attribute("d").value());
  std::vector<double> xs, ys;
  for (std::string cmd, a, b, op, c; d >> cmd >> a >> b >> op >> c;) {
    ASSERT_EQ(cmd, "M");
    ASSERT_TRUE(op == "V" || op == "H") << op;
    (op == "V" ? xs : ys).push_back(ParseDouble(op == "V" ? a : b));
  }
  ASSERT_GE(xs.size(), 3u);
  ASSERT_GE(ys.size(), 2u);
  const double step = xs[1] - xs[0];
  for (const std::vector<double>* lines : {&xs, &ys}) {
    EXPECT_LE(lines->size(), 30u);
    for (double v : *lines) {
      EXPECT_NEAR(v / step, std::round(v / step), 1e-3) << v << " is not a whole step of " << step;
      EXPECT_TRUE(v >= (lines == &xs ? svg->vbX : svg->vbY) - 1e-9);
      EXPECT_TRUE(v <= (lines == &xs ? svg->vbX + svg->vbW : svg->vbY + svg->vbH) + 1e-9);
    }
  }
  // The view of the sample scene holds the origin.
  EXPECT_TRUE(svg->svg.find_child_by_attribute("path", "id", "axes"));

  tressor::SvgOptions noGrid;
  noGrid.grid = false;
  auto plain = ParseSvg(Svg(sc->result, noGrid));
  EXPECT_FALSE(plain->svg.find_child_by_attribute("path", "id", "grid"));
  EXPECT_FALSE(plain->svg.find_child_by_attribute("path", "id", "axes"));

  BezierShape small;
  AddSpline(small, {Knot({0, 0, 0}, {0, 0, 0}, {0.5f, 1, 0}), Knot({1, 0, 0}, {0.5f, 1, 0}, {1, 0, 0})}, false);
  BuildResult far;
  ObjectResult o;
  o.shape = &small;
  o.transform = TransMatrix(Point3(1e30f, 0, 0));
  far.objects = {o};
  auto farSvg = ParseSvg(Svg(far));
  EXPECT_FALSE(farSvg->svg.find_child_by_attribute("path", "id", "grid"));
  EXPECT_EQ(farSvg->Layer("shape").size(), 1u);
}

// A picture framed by a given view: its own bounds give the same bytes as no view; the
// bounds of another result frame it as that result's picture is framed, whatever it draws.
// The background, the grid and the caption each have their switch; the caption names the
// frame when told.
TEST(ResultSvg, AGivenViewFramesThePicture) {
  auto sc = SampleScene();
  const std::string own = Svg(sc->result);
  tressor::SvgOptions opt;
  opt.view = tressor::ResultSvgBounds(sc->result, opt);
  EXPECT_FALSE(opt.view->Empty());
  EXPECT_EQ(Svg(sc->result, opt), own);

  BuildResult first = sc->result;
  first.objects.resize(1);
  tressor::SvgOptions bare;
  bare.overlays = false;
  tressor::ViewBounds both = tressor::ResultSvgBounds(first, bare);
  both.Add(tressor::ResultSvgBounds(sc->result, bare));
  EXPECT_EQ(both, tressor::ResultSvgBounds(sc->result, bare));
  bare.view = both;
  auto alone = ParseSvg(Svg(first, bare));
  tressor::SvgOptions allBare;
  allBare.overlays = false;
  auto all = ParseSvg(Svg(sc->result, allBare));
  EXPECT_EQ(alone->svg.attribute("viewBox").value(), std::string(all->svg.attribute("viewBox").value()));
  EXPECT_EQ(alone->svg.attribute("height").value(), std::string(all->svg.attribute("height").value()));
  ExpectSamePaths(alone->Layer("shape"), Expected(sc->out1, first.objects[0].transform), "shape");
  EXPECT_TRUE(tressor::ResultSvgBounds(BuildResult{}, bare).Empty());

  tressor::SvgOptions nothing;
  nothing.background = nothing.grid = nothing.caption = false;
  auto plain = ParseSvg(Svg(sc->result, nothing));
  EXPECT_FALSE(plain->svg.child("rect"));
  EXPECT_FALSE(plain->svg.child("text"));
  EXPECT_FALSE(plain->svg.find_child_by_attribute("path", "id", "grid"));
  EXPECT_EQ(plain->svg.attribute("viewBox").value(), std::string(ParseSvg(own)->svg.attribute("viewBox").value()));

  tressor::SvgOptions framed;
  framed.frame = -12;
  EXPECT_EQ(std::string(ParseSvg(Svg(sc->result, framed))->svg.child_value("text")),
            "Tressor: Tressor01, Tressor02 \xC2\xB7 frame -12 \xC2\xB7 time 2400");
  EXPECT_EQ(std::string(ParseSvg(own)->svg.child_value("text")), "Tressor: Tressor01, Tressor02 \xC2\xB7 time 2400");
}

TEST(ResultSvg, NonFiniteSplinesAreLeftOut) {
  BezierShape shape;
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {1, 0, 0}), Knot({kNaN, 1, 0}, {1, 1, 0}, {1, 1, 0})}, false);
  shape.AddSpline(nullptr);
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {1, 1, 0}), Knot({2, 0, 0}, {2, 1, 0}, {2, 1, 0})}, false);
  // Finite in object space, but beyond the float range once placed in the world.
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), Knot({3e38f, 0, 0}, {3e38f, 0, 0}, {3e38f, 0, 0})}, false);
  BuildResult r;
  ObjectResult o;
  o.name = "partly bad";
  o.transform = TransMatrix(Point3(3e38f, 0, 0));
  o.shape = &shape;
  r.objects = {o};

  const std::string text = Svg(r);
  for (const char* word : {"nan", "inf", "null"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  auto svg = ParseSvg(text);
  BezierShape good;
  good.AddSpline(new Spline3D(*shape.GetSpline(2)));
  ExpectSamePaths(svg->Layer("shape"), Expected(good, o.transform), "shape");
  EXPECT_TRUE(std::isfinite(svg->vbX) && std::isfinite(svg->vbW) && svg->vbW > 0);

  // Finite, but wider than the float range: the view box is still finite, and holds it.
  BezierShape wide;
  AddSpline(wide, {Knot({-3e38f, 0, 0}, {-3e38f, 0, 0}, {-1e38f, 1e38f, 0}), Knot({3e38f, 0, 0}, {1e38f, 1e38f, 0}, {3e38f, 0, 0})},
            false);
  o.transform = Matrix3();
  o.shape = &wide;
  r.objects = {o};
  auto wideSvg = ParseSvg(Svg(r));
  EXPECT_TRUE(std::isfinite(wideSvg->vbW) && wideSvg->vbW > 6e38);
  EXPECT_TRUE(wideSvg->Inside(Pt{-3e38f, 0}, 0) && wideSvg->Inside(Pt{3e38f, 0}, 0));
}

TEST(ResultSvg, EmptyResultsAndAwkwardNamesStayWellFormed) {
  BuildResult none;
  auto empty = ParseSvg(Svg(none));
  EXPECT_EQ(GroupIds(*empty), (std::vector<std::string>{"shape", "path", "keyCopies", "selectedCopies"}));
  EXPECT_TRUE(empty->vbW > 0 && empty->vbH > 0);
  EXPECT_TRUE(empty->Inside(Pt{0, 0}, 0));

  // A single point has no size: the picture still frames it.
  BezierShape dot;
  AddSpline(dot, {Knot({5, 5, 0}, {5, 5, 0}, {5, 5, 0})}, true);
  BuildResult r;
  ObjectResult o;
  o.name = "<&\"'>\x01";
  o.shape = &dot;
  r.objects = {o};
  tressor::SvgOptions opt;
  opt.title = "a < b & c";
  auto svg = ParseSvg(Svg(r, opt));
  EXPECT_TRUE(svg->vbW > 0 && svg->vbH > 0);
  EXPECT_TRUE(svg->Inside(Pt{5, -5}, 0));
  EXPECT_STREQ(svg->svg.child_value("title"), "a < b & c");
  EXPECT_STREQ(svg->svg.find_child_by_attribute("g", "id", "shape").child("path").child_value("title"),
               "<&\"'>\xEF\xBF\xBD");
}

// ---------------------------------------------------------------------------------------------
// Polylines (OBJ)

struct ParsedObj {
  std::vector<std::string> objects;
  std::vector<Point3> vertices;
  std::vector<std::vector<long>> lines;  // 1-based indexes, as written
  std::vector<size_t> linesPerObject;
  std::vector<std::string> comments;
};

ParsedObj ParseObj(const std::string& text) {
  ParsedObj obj;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "#") {
      obj.comments.push_back(line);
    } else if (kind == "o") {
      obj.objects.push_back(line.substr(2));
      obj.linesPerObject.push_back(0);
    } else if (kind == "v") {
      std::string x, y, z, rest;
      ls >> x >> y >> z;
      EXPECT_FALSE(ls >> rest) << line;
      obj.vertices.emplace_back(ParseFloat(x), ParseFloat(y), ParseFloat(z));
    } else if (kind == "l") {
      std::vector<long> idx;
      for (long i; ls >> i;) idx.push_back(i);
      EXPECT_TRUE(ls.eof()) << line;
      obj.lines.push_back(idx);
      EXPECT_FALSE(obj.linesPerObject.empty()) << "l before o";
      if (!obj.linesPerObject.empty()) ++obj.linesPerObject.back();
    } else {
      ADD_FAILURE() << "unexpected record: " << line;
    }
  }
  return obj;
}

// Each spline gives one l record through exactly the points InterpolateSpline makes, in
// world space, with the object's settings (steps -1: adaptive).
TEST(ResultObj, OneLinePerSplineThroughTheInterpolatedPoints) {
  auto sc = SampleScene();
  const ParsedObj obj = ParseObj(Obj(sc->result));
  ASSERT_FALSE(obj.comments.empty());
  EXPECT_EQ(obj.comments[0].rfind("# tressor", 0), 0u);
  EXPECT_EQ(obj.objects, (std::vector<std::string>{"Tressor01", "Tressor02"}));
  EXPECT_EQ(obj.linesPerObject, (std::vector<size_t>{2, 1}));
  ASSERT_EQ(obj.lines.size(), 3u);

  size_t line = 0;
  for (const ObjectResult& o : sc->result.objects) {
    InterpSettings settings = o.interp;
    if (settings.steps < 0) settings = InterpSettings{0, settings.optimize, true};
    for (int i = 0; i < o.shape->SplineCount(); ++i, ++line) {
      PolyShape want;
      InterpolateSpline(*o.shape->GetSpline(i), settings, want);
      const PolyLine& wl = want.lines[0];
      const std::vector<long>& idx = obj.lines[line];
      ASSERT_EQ(idx.size(), wl.pts.size() + (wl.closed ? 1 : 0)) << o.name << " spline " << i;
      if (wl.closed) {
        EXPECT_EQ(idx.back(), idx.front());
      }
      for (size_t k = 0; k < wl.pts.size(); ++k) {
        ASSERT_GE(idx[k], 1);
        ASSERT_LE(static_cast<size_t>(idx[k]), obj.vertices.size());
        Point3 got = obj.vertices[static_cast<size_t>(idx[k] - 1)];
        Point3 w = o.transform.PointTransform(wl.pts[k].p);
        for (int c = 0; c < 3; ++c) ExpectSameBits(got[c], w[c], o.name + " point " + std::to_string(k));
      }
    }
  }
  // Adaptive interpolation of the curved second object gives more than its knots.
  EXPECT_GT(obj.lines[2].size(), 4u);
}

TEST(ResultObj, SplinesWithoutALineAreCommentedNotWritten) {
  BezierShape shape;
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {1, 1, 0}), Knot({kInf, 0, 0}, {2, 1, 0}, {2, 0, 0})}, false);
  AddSpline(shape, {Knot({1, 0, 0}, {1, 0, 0}, {1, 0, 0})}, false);  // a lone knot
  shape.NewSpline();                                                   // no knots
  shape.AddSpline(nullptr);                                            // missing
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {0, 0, 0}), Knot({4, 0, 0}, {4, 0, 0}, {4, 0, 0})}, false);
  BuildResult r;
  ObjectResult o;
  o.name = "two\nlines";
  o.shape = &shape;
  o.interp = InterpSettings{2, false, false};
  r.objects = {o};

  const std::string text = Obj(r);
  for (const char* word : {"nan", "inf", "null"}) EXPECT_EQ(text.find(word), std::string::npos) << word;
  const ParsedObj obj = ParseObj(text);
  EXPECT_EQ(obj.objects, std::vector<std::string>{"two_lines"});
  ASSERT_EQ(obj.lines.size(), 1u);
  EXPECT_EQ(obj.lines[0], (std::vector<long>{1, 2, 3, 4}));  // the last spline, numbered from 1
  ASSERT_EQ(obj.vertices.size(), 4u);
  EXPECT_EQ(obj.vertices[3], Point3(4, 0, 0));
  EXPECT_EQ(obj.comments.size(), 2u + 4u);  // the header, and one for each spline left out
}

// A step count past the parameter's range is taken as the most it allows, not as billions
// of points (or an overflow) per segment.
TEST(ResultObj, StepsPastTheRangeAreCapped) {
  BezierShape shape;
  AddSpline(shape, {Knot({0, 0, 0}, {0, 0, 0}, {1, 2, 0}), Knot({3, 0, 0}, {2, 2, 0}, {3, 0, 0})}, false);
  BuildResult r;
  ObjectResult o;
  o.shape = &shape;
  o.interp = InterpSettings{std::numeric_limits<int>::max(), false, false};
  r.objects = {o};
  const ParsedObj obj = ParseObj(Obj(r));
  ASSERT_EQ(obj.lines.size(), 1u);
  EXPECT_EQ(obj.lines[0].size(), 102u);  // both knots and 100 steps between them
}

// ---------------------------------------------------------------------------------------------
// Formatting in parallel

using tressor::ItemPart;
using tressor::PieceCut;
using tressor::PiecePool;
using tressor::PieceSettings;
using tressor::PoolLease;

// Pieces settings for the length of a test.
class ScopedPieceSettings {
 public:
  explicit ScopedPieceSettings(const PieceSettings& s) : saved_(tressor::GetPieceSettings()) {
    tressor::SetPieceSettings(s);
  }
  ~ScopedPieceSettings() { tressor::SetPieceSettings(saved_); }

 private:
  PieceSettings saved_;
};

// Every item's units are covered once, in order, by parts of consecutive pieces; split
// pieces hold at most the asked-for units, whole-item pieces only start at item boundaries.
TEST(PieceCutTest, PartsCoverEveryItemOnceInOrder) {
  const std::vector<std::vector<size_t>> sets = {{}, {0}, {0, 0, 0}, {5}, {0, 5, 0, 12, 3, 0}, {1, 1, 1, 1, 1, 1, 1}, {100}};
  for (const auto& units : sets) {
    for (size_t perPiece : {size_t{1}, size_t{4}, size_t{1000}}) {
      for (bool split : {false, true}) {
        const PieceCut cut(units, 1, perPiece, split);
        std::string where = "perPiece " + std::to_string(perPiece) + (split ? " split" : " whole") + " items " +
                            std::to_string(units.size());
        std::vector<ItemPart> parts;
        for (size_t p = 0; p < cut.Pieces(); ++p) {
          size_t inPiece = 0, before = parts.size();
          cut.ForEachPart(p, [&](const ItemPart& part) {
            parts.push_back(part);
            inPiece += part.end - part.begin;
          });
          EXPECT_GT(parts.size(), before) << where << " piece " << p;
          if (split) {
            EXPECT_LE(inPiece, perPiece) << where;
          }
        }
        size_t k = 0, want = 0;
        for (size_t i = 0; i < units.size(); ++i) {
          want += units[i];
          size_t at = 0;
          do {
            ASSERT_LT(k, parts.size()) << where;
            const ItemPart& part = parts[k++];
            ASSERT_EQ(part.item, i) << where;
            ASSERT_EQ(part.begin, at) << where;
            ASSERT_EQ(part.count, units[i]) << where;
            ASSERT_TRUE(units[i] == 0 ? part.end == 0 : part.end > part.begin && part.end <= units[i]) << where;
            if (!split) {
              EXPECT_TRUE(part.First() && part.Last()) << where;
            }
            at = part.end;
          } while (at < units[i]);
        }
        EXPECT_EQ(k, parts.size()) << where;
        EXPECT_EQ(cut.TotalNumbers(), want) << where;
      }
    }
  }
}

// Pieces are delivered in order on the calling thread, never more than the slots ahead, and
// each slot holds its piece until delivered.
TEST(PiecePoolTest, DeliversInOrderWithBoundedLookAhead) {
  for (size_t perThread : {size_t{1}, size_t{3}}) {
    PiecePool pool(PieceSettings{6, 1, 0, perThread});
    const size_t slots = pool.SlotsFor(1000);
    ASSERT_EQ(slots, 6 * perThread);
    std::vector<size_t> inSlot(slots, SIZE_MAX);
    std::mutex mu;
    size_t started = 0, delivered = 0, mostAhead = 0;
    std::vector<size_t> order;
    const std::thread::id caller = std::this_thread::get_id();
    pool.Run(
        1000, 1000,
        [&](size_t p, size_t s) {
          {
            std::lock_guard lock(mu);
            ++started;
            mostAhead = std::max(mostAhead, started - delivered);
          }
          inSlot[s] = p;
        },
        [&](size_t p, size_t s) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          EXPECT_EQ(inSlot[s], p);
          order.push_back(p);
          std::lock_guard lock(mu);
          ++delivered;
        });
    ASSERT_EQ(order.size(), 1000u);
    for (size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], i);
    EXPECT_LE(mostAhead, slots);
  }
}

// Delivered in runs, the pieces come in order, each run the next piece and as many ready
// ones after it as a run holds: here the first piece is done only once every other slot's
// piece is, so the first run is as long as a run may be.
TEST(PiecePoolTest, DeliversRunsOfReadyPieces) {
  PiecePool pool(PieceSettings{6, 1, 0, 3});
  const size_t slots = pool.SlotsFor(1000);
  ASSERT_GT(slots, PiecePool::kMostRun);
  std::vector<size_t> inSlot(slots, SIZE_MAX);
  std::atomic<size_t> made{0};
  std::vector<std::pair<size_t, size_t>> runs;
  pool.RunInRuns(
      1000, 1000,
      [&](size_t p, size_t s) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (p == 0 && made.load() < slots - 1 && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        inSlot[s] = p;
        made.fetch_add(1);
      },
      [&](size_t first, size_t end) {
        for (size_t p = first; p < end; ++p) EXPECT_EQ(inSlot[p % slots], p);
        runs.emplace_back(first, end);
      });
  ASSERT_FALSE(runs.empty());
  EXPECT_EQ(runs[0], std::make_pair(size_t{0}, PiecePool::kMostRun));
  size_t next = 0;
  for (const auto& [first, end] : runs) {
    ASSERT_EQ(first, next);
    ASSERT_GT(end, first);
    ASSERT_LE(end - first, PiecePool::kMostRun);
    next = end;
  }
  EXPECT_EQ(next, 1000u);
}

// A failure in a piece reaches the caller after the pieces before it; one in delivering
// stops the job at once. The pool stays usable.
TEST(PiecePoolTest, ExceptionsReachTheCaller) {
  PiecePool pool(PieceSettings{4, 1, 0, 2});
  std::vector<size_t> got;
  auto deliver = [&](size_t p, size_t) { got.push_back(p); };
  EXPECT_THROW(pool.Run(
                   500, 500,
                   [](size_t p, size_t) {
                     if (p == 37 || p == 300) throw std::runtime_error("bad piece");
                   },
                   deliver),
               std::runtime_error);
  ASSERT_EQ(got.size(), 37u);
  EXPECT_EQ(got.back(), 36u);

  got.clear();
  EXPECT_THROW(pool.Run(
                   500, 500, [](size_t, size_t) {},
                   [&](size_t p, size_t) {
                     if (p == 10) throw std::length_error("full");
                     got.push_back(p);
                   }),
               std::length_error);
  EXPECT_EQ(got.size(), 10u);

  got.clear();
  pool.Run(50, 50, [](size_t, size_t) {}, deliver);
  EXPECT_EQ(got.size(), 50u);

  // The calling thread makes pieces too while it waits (the worker is slow here), and a
  // failure in one of those reaches it in its turn like any other.
  PiecePool pair(PieceSettings{2, 1, 0, 4});
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<size_t> failed{SIZE_MAX};
  got.clear();
  EXPECT_THROW(pair.Run(
                   200, 200,
                   [&](size_t p, size_t) {
                     if (std::this_thread::get_id() != caller) {
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
                       return;
                     }
                     size_t none = SIZE_MAX;
                     if (failed.compare_exchange_strong(none, p)) throw std::runtime_error("bad piece");
                   },
                   deliver),
               std::runtime_error);
  ASSERT_NE(failed.load(), SIZE_MAX);
  EXPECT_EQ(got.size(), failed.load());
  // Unordered jobs: every piece once, and a failure still reaches the caller.
  std::vector<std::atomic<int>> runs(300);
  pool.ForEach(300, 300, [&](size_t p) { ++runs[p]; });
  EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const std::atomic<int>& n) { return n == 1; }));
  EXPECT_THROW(pool.ForEach(300, 300,
                            [](size_t p) {
                              if (p == 123) throw std::runtime_error("bad piece");
                            }),
               std::runtime_error);
  // Under the threshold the job stays on the calling thread, one piece at a time.
  PiecePool lone(PieceSettings{4, 1, 1000, 2});
  EXPECT_EQ(lone.SlotsFor(999), 1u);
  got.clear();
  lone.Run(
      3, 999,
      [&](size_t p, size_t s) {
        EXPECT_EQ(s, 0u);
        got.push_back(p);
      },
      [](size_t, size_t) {});
  EXPECT_EQ(got, (std::vector<size_t>{0, 1, 2}));
}

// A result whose splines are cut across pieces every way: long splines split into blocks,
// runs of short ones, null and empty splines, single knots, straight segments and
// non-finite points, in the output shape and in every overlay, in two objects.
struct BigScene {
  BezierShape out1, path1, keys1, sel1, out2;
  BuildResult result;
};

void FillMixed(BezierShape& shape, int splines, int longKnots, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
  auto point = [&] { return Point3(coord(rng), coord(rng), coord(rng) * 0.1f); };
  for (int i = 0; i < splines; ++i) {
    switch (i % 9) {
      case 3: shape.AddSpline(nullptr); continue;
      case 5: shape.NewSpline(); continue;
      default: break;
    }
    const int knots = i % 9 == 0 ? longKnots : i % 9 == 7 ? 1 : 2 + i % 5;
    std::vector<SplineKnot> ks;
    for (int k = 0; k < knots; ++k) {
      Point3 p = point();
      ks.push_back(Knot(p, p - point() * 0.1f, p + point() * 0.1f, k % 4 == 1 ? KTYPE_CORNER : KTYPE_BEZIER,
                        k % 3 == 2 ? LTYPE_LINE : LTYPE_CURVE));
    }
    if (i % 9 == 8) ks[static_cast<size_t>(knots / 2)] = Knot({kNaN, 0, 0}, {0, 0, 0}, {1, 1, 0});
    if (i % 9 == 6) ks[0] = Knot({1, 1, 1}, {kInf, 0, 0}, {1, 1, 0});
    AddSpline(shape, ks, i % 2 == 0);
  }
}

std::unique_ptr<BigScene> MakeBigScene() {
  auto sc = std::make_unique<BigScene>();
  FillMixed(sc->out1, 60, 700, 1);
  FillMixed(sc->path1, 1, 1500, 2);
  FillMixed(sc->keys1, 20, 50, 3);
  FillMixed(sc->sel1, 10, 30, 4);
  FillMixed(sc->out2, 25, 200, 5);
  ObjectResult a;
  a.name = "Tressor01";
  a.transform = RotateZMatrix(0.3f) * TransMatrix(Point3(10.5f, -2.25f, 3));
  a.shape = &sc->out1, a.path = &sc->path1, a.keyCopies = &sc->keys1, a.selectedCopies = &sc->sel1;
  a.interp = InterpSettings{2, true, false};
  ObjectResult b;
  b.name = "Tressor02";
  b.shape = &sc->out2;
  b.interp = InterpSettings{-1, false, false};
  sc->result.objects = {a, b};
  return sc;
}

// The pool the writers share outlives each of them: a job that failed leaves nothing of its
// text behind for the next, and the next gets the whole of its own.
TEST(PiecePoolTest, SharedPoolStartsEachJobClean) {
  ScopedPieceSettings scoped(PieceSettings{4, 1, 0, 2});
  const PieceCut cut(std::vector<size_t>(200, 1), 1, 1, false);
  std::string wanted;
  for (size_t i = 0; i < 200; ++i) wanted += "item " + std::to_string(i) + "\n";
  auto write = [&](bool fail) {
    std::string text;
    {
      const PoolLease lease;
      OutputBuffer out(text);
      WriteParts(*lease, out, cut, [&](const ItemPart& part, OutputBuffer& o) {
        o.Write("item " + std::to_string(part.item));
        if (fail && part.item >= 150) throw std::runtime_error("bad piece");
        o.Put('\n');
      });
    }
    return text;
  };
  EXPECT_THROW(write(true), std::runtime_error);
  EXPECT_EQ(write(false), wanted);
  EXPECT_THROW(write(true), std::runtime_error);
  EXPECT_EQ(write(false), wanted);
  // While one writer holds the shared pool, another gets one of its own.
  const PoolLease held;
  EXPECT_EQ(write(false), wanted);
}

// The same bytes on one thread and on many, however the work is cut.
TEST(ParallelWriters, SameBytesOnOneThreadAndOnMany) {
  auto sc = MakeBigScene();
  const BuildResult& r = sc->result;
  struct Texts {
    std::string json, svg, obj;
  };
  auto write = [&](const PieceSettings& s) {
    ScopedPieceSettings scoped(s);
    return Texts{Json(r), Svg(r), Obj(r)};
  };
  const Texts one = write(PieceSettings{1, 8192, 0, 4});
  ASSERT_TRUE(ParseSvg(one.svg));
  EXPECT_TRUE(ordered_json::accept(one.json));
  EXPECT_NE(one.obj.find("left out: non-finite points"), std::string::npos);
  EXPECT_NE(one.obj.find("left out: no spline"), std::string::npos);
  EXPECT_NE(one.svg.find("left out: non-finite points"), std::string::npos);
  const PieceSettings cases[] = {
      {1, 1, 0, 1},        // one thread, one number per piece
      {8, 1, 0, 1},        // tiny pieces, the least look-ahead
      {8, 37, 0, 4},       // pieces cut through knots and segments anywhere
      {2, 500, 0, 2},      // two threads: the caller and one worker take turns
      {3, 500, 0, 2},      //
      {0, 64, 0, 4},       // the writers' own choice of threads
      {16, 8192, 0, 4},    // the usual piece size: the long splines span pieces
      {8, 37, 40000, 4},   // the small parts stay on the caller, the large ones not
  };
  for (const PieceSettings& s : cases) {
    const Texts many = write(s);
    const std::string where = std::to_string(s.threads) + " threads, " + std::to_string(s.numbersPerPiece) + " per piece";
    EXPECT_TRUE(many.json == one.json) << "json, " << where;
    EXPECT_TRUE(many.svg == one.svg) << "svg, " << where;
    EXPECT_TRUE(many.obj == one.obj) << "obj, " << where;
  }
}

// The "l" records number the vertices 1, 2, 3, ... across the file, past every change in
// the count of digits.
TEST(ParallelWriters, ObjLinesNumberEveryVertexInTurn) {
  auto sc = MakeBigScene();
  ScopedPieceSettings scoped(PieceSettings{8, 64, 0, 2});
  const ParsedObj obj = ParseObj(Obj(sc->result));
  ASSERT_GT(obj.vertices.size(), 10000u);
  long next = 1;
  for (const std::vector<long>& line : obj.lines) {
    ASSERT_GE(line.size(), 2u);
    const bool closed = line.size() > 2 && line.back() == line.front();
    for (size_t i = 0; i + (closed ? 1 : 0) < line.size(); ++i) ASSERT_EQ(line[i], next++);
  }
  EXPECT_EQ(static_cast<size_t>(next - 1), obj.vertices.size());
}

}  // namespace
