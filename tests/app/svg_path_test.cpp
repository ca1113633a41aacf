// SVG path data: every command against hand-derived Bezier knots, arcs, and the errors with
// their offsets.

#include "app/svg/path_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "svg_test_util.h"

using svgtest::Bez;
using svgtest::End;
using svgtest::K;
using svgtest::kKappa;
using svgtest::Line;
using svgtest::S;
using svgtest::SplineIs;
using tressor::svg::ParsePathData;
using tressor::svg::PathError;

namespace {

struct Case {
  const char* d;
  std::vector<S> splines;
};

void ExpectPath(const Case& c, float eps) {
  std::vector<Spline3D> out;
  PathError e;
  ASSERT_TRUE(ParsePathData(c.d, out, &e)) << c.d << ": offset " << e.offset << ": " << e.what;
  ASSERT_EQ(out.size(), c.splines.size()) << c.d;
  for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(SplineIs(out[i], c.splines[i], eps)) << c.d << ", spline " << i;
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST(SvgPathCommands, LinesInAbsoluteAndRelativeForm) {
  const std::vector<K> zigzag = {Line(10, 20), Line(30, 20), Line(30, 40), Line(25, 40), End(25, 30)};
  const Case cases[] = {
      {"M10 20 L30 40", {{false, {Line(10, 20), End(30, 40)}}}},
      {"m10 20 l20 20", {{false, {Line(10, 20), End(30, 40)}}}},
      {"M10 20 H30 V40 H25 V30", {{false, zigzag}}},
      {"M10 20 h20 v20 h-5 v-10", {{false, zigzag}}},
      // Numbers after a moveto are line-tos (relative after m); other commands repeat.
      {"M10 20 30 20 30 40", {{false, {Line(10, 20), Line(30, 20), End(30, 40)}}}},
      {"m10 20 20 0 0 20", {{false, {Line(10, 20), Line(30, 20), End(30, 40)}}}},
      {"M10 20 L30 20 30 40", {{false, {Line(10, 20), Line(30, 20), End(30, 40)}}}},
      {"M10 20 h20 5 v5 5", {{false, {Line(10, 20), Line(30, 20), Line(35, 20), Line(35, 25), End(35, 30)}}}},
      // The first m of a path is from the origin, so it reads as absolute.
      {"m1 1 l1 0 m1 1 l0 1", {{false, {Line(1, 1), End(2, 1)}}, {false, {Line(3, 2), End(3, 3)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 0.0f);
}

TEST(SvgPathCommands, CubicsAndSmoothReflections) {
  const Case cases[] = {
      {"M0 0 C1 2 3 4 5 6", {{false, {Bez(0, 0, 0, 0, 1, 2), Bez(5, 6, 3, 4, 5, 6)}}}},
      {"m1 1 c1 2 3 4 5 6", {{false, {Bez(1, 1, 1, 1, 2, 3), Bez(6, 7, 4, 5, 6, 7)}}}},
      // S reflects the previous second control point (3,4) about (5,6): (7,8).
      {"M0 0 C1 2 3 4 5 6 S9 10 11 12",
       {{false, {Bez(0, 0, 0, 0, 1, 2), Bez(5, 6, 3, 4, 7, 8), Bez(11, 12, 9, 10, 11, 12)}}}},
      {"M0 0 C1 2 3 4 5 6 s4 4 6 6",
       {{false, {Bez(0, 0, 0, 0, 1, 2), Bez(5, 6, 3, 4, 7, 8), Bez(11, 12, 9, 10, 11, 12)}}}},
      // S after S reflects the S's own control point; a repeated C is a plain C.
      {"M0 0 C0 1 1 1 1 0 S2 -1 2 0 S3 1 3 0",
       {{false, {Bez(0, 0, 0, 0, 0, 1), Bez(1, 0, 1, 1, 1, -1), Bez(2, 0, 2, -1, 2, 1), Bez(3, 0, 3, 1, 3, 0)}}}},
      {"M0 0 C0 1 1 1 1 0 2 2 3 3 4 0", {{false, {Bez(0, 0, 0, 0, 0, 1), Bez(1, 0, 1, 1, 2, 2), Bez(4, 0, 3, 3, 4, 0)}}}},
      // S after anything but C or S starts at the current point; the knot joining a line and
      // a curve is a Bezier corner whose line side keeps its handle on the point.
      {"M0 0 L1 0 S2 1 3 0", {{false, {Line(0, 0), Bez(1, 0, 1, 0, 1, 0), Bez(3, 0, 2, 1, 3, 0)}}}},
      {"M0 0 Q1 1 2 0 S3 1 4 0", {{false, {Bez(0, 0, 0, 0, 2 / 3.0f, 2 / 3.0f), Bez(2, 0, 4 / 3.0f, 2 / 3.0f, 2, 0),
                                           Bez(4, 0, 3, 1, 4, 0)}}}},
      {"M0 0 C1 1 2 1 3 0 L4 0 C5 1 6 1 7 0",
       {{false, {Bez(0, 0, 0, 0, 1, 1), Bez(3, 0, 2, 1, 3, 0, LTYPE_LINE), Bez(4, 0, 4, 0, 5, 1), Bez(7, 0, 6, 1, 7, 0)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 0.0f);
}

TEST(SvgPathCommands, QuadraticsBecomeExactCubics) {
  // Q (3,3) from (0,0) to (6,0): control points 2/3 of the way to (3,3): (2,2) and (4,2).
  const Case cases[] = {
      {"M0 0 Q3 3 6 0", {{false, {Bez(0, 0, 0, 0, 2, 2), Bez(6, 0, 4, 2, 6, 0)}}}},
      {"m0 0 q3 3 6 0", {{false, {Bez(0, 0, 0, 0, 2, 2), Bez(6, 0, 4, 2, 6, 0)}}}},
      // T reflects (3,3) about (6,0) to (9,-3); the next T reflects that about (12,0): (15,3).
      {"M0 0 Q3 3 6 0 T12 0 T18 0",
       {{false, {Bez(0, 0, 0, 0, 2, 2), Bez(6, 0, 4, 2, 8, -2), Bez(12, 0, 10, -2, 14, 2), Bez(18, 0, 16, 2, 18, 0)}}}},
      {"M0 0 Q3 3 6 0 t6 0 6 0",
       {{false, {Bez(0, 0, 0, 0, 2, 2), Bez(6, 0, 4, 2, 8, -2), Bez(12, 0, 10, -2, 14, 2), Bez(18, 0, 16, 2, 18, 0)}}}},
      // T after a cubic or a line: the control point is the current point.
      {"M0 0 L6 0 T12 0", {{false, {Line(0, 0), Bez(6, 0, 6, 0, 6, 0), Bez(12, 0, 8, 0, 12, 0)}}}},
      {"M0 0 C1 1 2 1 6 0 T12 0", {{false, {Bez(0, 0, 0, 0, 1, 1), Bez(6, 0, 2, 1, 6, 0), Bez(12, 0, 8, 0, 12, 0)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-6f);
}

// The cubic of a quadratic is the same curve, not an approximation: sampled against the
// quadratic itself, for a plain, a relative and a smooth quadratic.
TEST(SvgPathCommands, QuadraticsKeepTheirCurve) {
  struct Quad {
    const char* d;
    int segment;
    float x0, y0, x1, y1, x2, y2;  // the quadratic drawn by that segment
  };
  const Quad quads[] = {
      {"M-3 1 Q7 9 2 -4", 0, -3, 1, 7, 9, 2, -4},
      {"M-3 1 q10 8 5 -5", 0, -3, 1, 7, 9, 2, -4},
      // The reflected control point of T: (2,-4) * 2 - (7,9) = (-3,-17).
      {"M-3 1 Q7 9 2 -4 T11 0.5", 1, 2, -4, -3, -17, 11, 0.5f},
  };
  for (const Quad& q : quads) {
    std::vector<Spline3D> out;
    ASSERT_TRUE(ParsePathData(q.d, out, nullptr)) << q.d;
    ASSERT_EQ(out.size(), 1u);
    for (float t = 0.0f; t <= 1.0f; t += 0.0625f) {
      const float a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
      const Point3 p = out[0].InterpBezier3D(q.segment, t);
      EXPECT_NEAR(p.x, a * q.x0 + b * q.x1 + c * q.x2, 1e-5f) << q.d << " at " << t;
      EXPECT_NEAR(p.y, a * q.y0 + b * q.y1 + c * q.y2, 1e-5f) << q.d << " at " << t;
    }
  }
}

TEST(SvgPathCommands, ClosingAndSubpaths) {
  const Case cases[] = {
      {"M0 0 L10 0 L10 10 Z", {{true, {Line(0, 0), Line(10, 0), Line(10, 10)}}}},
      // A last point on the start merges into the first knot.
      {"M0 0 L10 0 L10 10 L0 0 Z", {{true, {Line(0, 0), Line(10, 0), Line(10, 10)}}}},
      {"M0 0 L10 0 C10 5 5 10 0 0 z", {{true, {Bez(0, 0, 5, 10, 0, 0, LTYPE_LINE), Bez(10, 0, 10, 0, 10, 5)}}}},
      // Relative moves that come back up to rounding merge too.
      {"m0.1 0.2 l0.3 0 l0 0.7 l-0.3 -0.7 z",
       {{true, {Line(0.1f, 0.2f), Line(0.4f, 0.2f), Line(0.4f, 0.9f)}}}},
      // After Z the current point is the subpath start: a drawing command starts there.
      {"M5 5 L10 5 L10 10 Z l0 -5",
       {{true, {Line(5, 5), Line(10, 5), Line(10, 10)}}, {false, {Line(5, 5), End(5, 0)}}}},
      {"M5 5 L10 5 L10 10 z m1 1 l1 0", {{true, {Line(5, 5), Line(10, 5), Line(10, 10)}}, {false, {Line(6, 6), End(7, 6)}}}},
      {"M0 0 L1 0 M5 5 L6 5", {{false, {Line(0, 0), End(1, 0)}}, {false, {Line(5, 5), End(6, 5)}}}},
      // Subpaths that draw nothing give no spline.
      {"M0 0 M1 1 L2 2", {{false, {Line(1, 1), End(2, 2)}}}},
      {"M0 0 Z M3 3 z", {}},
      {"M0 0 L1 1 Z Z", {{true, {Line(0, 0), Line(1, 1)}}}},
      {"", {}},
      {" \t\r\n", {}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-6f);
}

TEST(SvgPathCommands, CompactNumberForms) {
  const Case cases[] = {
      {"M1.5.5L-1-2", {{false, {Line(1.5f, 0.5f), End(-1, -2)}}}},
      {"M.5,.5l1e-3,0", {{false, {Line(0.5f, 0.5f), End(0.501f, 0.5f)}}}},
      {"M1e1-1E-1L+3,+4", {{false, {Line(10, -0.1f), End(3, 4)}}}},
      {"M0,0L1,2,3,4", {{false, {Line(0, 0), Line(1, 2), End(3, 4)}}}},
      {"M 0 , 0 L 1 , 2", {{false, {Line(0, 0), End(1, 2)}}}},
      {"M0 0L5. 6.", {{false, {Line(0, 0), End(5, 6)}}}},
      // Too small for a double: zero.
      {"M0 0L1e-400 5", {{false, {Line(0, 0), End(0, 5)}}}},
      // Flags need no separators: rx 5, ry 5, angle 0, large 1, sweep 1, to (10, 0).
      {"M0 0a5 5 0 1110 0", {{false, {Bez(0, 0, 0, 0, 0, -5 * kKappa), Bez(5, -5, 5 - 5 * kKappa, -5, 5 + 5 * kKappa, -5),
                                      Bez(10, 0, 10, -5 * kKappa, 10, 0)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-4f);
}

// Each command's relative form, implicit repeats and odd arc arguments against the plain
// absolute form they mean: the splines must be identical.
TEST(SvgPathCommands, EquivalentForms) {
  const std::pair<const char*, const char*> pairs[] = {
      // Relative to the current point, for every command.
      {"M10 20 m1 2 l3 4", "M11 22 L14 26"},
      {"M10 20 l1 2", "M10 20 L11 22"},
      {"M10 20 h5 v5", "M10 20 H15 V25"},
      {"M10 20 c1 2 3 4 5 6", "M10 20 C11 22 13 24 15 26"},
      {"M10 20 C11 22 13 24 15 26 s1 1 2 2", "M10 20 C11 22 13 24 15 26 S16 27 17 28"},
      {"M10 20 q1 2 3 4", "M10 20 Q11 22 13 24"},
      {"M10 20 Q11 22 13 24 t2 0", "M10 20 Q11 22 13 24 T15 24"},
      {"M10 20 a5 5 0 0 1 10 0", "M10 20 A5 5 0 0 1 20 20"},
      {"M10 20 L15 20 z m1 1 l1 0", "M10 20 L15 20 Z M11 21 L12 21"},
      // Implicit repeats, each relative one from the end of the one before.
      {"M10 20 1 2", "M10 20 L1 2"},
      {"m10 20 1 2 3 4", "M10 20 L11 22 L14 26"},
      {"M10 20 l1 2 3 4", "M10 20 L11 22 L14 26"},
      {"M0 0 H1 2 V3 4", "M0 0 H1 H2 V3 V4"},
      {"M0 0 h1 2 v3 4", "M0 0 H1 H3 V3 V7"},
      {"M10 20 c1 1 2 1 3 0 1 1 2 1 3 0", "M10 20 C11 21 12 21 13 20 C14 21 15 21 16 20"},
      {"M0 0 S1 1 2 0 3 -1 4 0", "M0 0 S1 1 2 0 S3 -1 4 0"},
      {"M0 0 s1 1 2 0 1 -1 2 0", "M0 0 S1 1 2 0 S3 -1 4 0"},
      {"M0 0 Q1 1 2 0 3 -1 4 0", "M0 0 Q1 1 2 0 Q3 -1 4 0"},
      {"M0 0 q1 1 2 0 1 -1 2 0", "M0 0 Q1 1 2 0 Q3 -1 4 0"},
      {"M0 0 Q1 1 2 0 T4 0 6 0", "M0 0 Q1 1 2 0 T4 0 T6 0"},
      {"M0 0 Q1 1 2 0 t2 0 2 0", "M0 0 Q1 1 2 0 T4 0 T6 0"},
      {"M0 0 A1 1 0 0 1 2 0 1 1 0 0 1 4 0", "M0 0 A1 1 0 0 1 2 0 A1 1 0 0 1 4 0"},
      {"M0 0 a1 1 0 0 1 2 0 1 1 0 0 1 2 0", "M0 0 A1 1 0 0 1 2 0 A1 1 0 0 1 4 0"},
      // Arcs: the radii's signs and whole turns of the angle do not matter, and radii too
      // small for the chord grow to the same ellipse however small they were, even where
      // dividing the chord by them nearly overflows.
      {"M1 2 A-3 -4 -330 0 1 6 1", "M1 2 A3 4 30 0 1 6 1"},
      {"M1 2 A3 4 750 1 0 6 1", "M1 2 A3 4 30 1 0 6 1"},
      {"M0 0 A1e-300 1e-300 0 0 1 2.6e8 2.6e8", "M0 0 A1 1 0 0 1 2.6e8 2.6e8"},
      {"M0 0 A1e-300 2e-300 20 1 0 2.6e8 -2.6e8", "M0 0 A1 2 20 1 0 2.6e8 -2.6e8"},
  };
  for (const auto& [d, plain] : pairs) {
    std::vector<Spline3D> a, b;
    PathError e;
    ASSERT_TRUE(ParsePathData(d, a, &e)) << d << ": offset " << e.offset << ": " << e.what;
    ASSERT_TRUE(ParsePathData(plain, b, &e)) << plain << ": offset " << e.offset << ": " << e.what;
    EXPECT_EQ(a, b) << d << " vs " << plain;
  }
}

// ---------------------------------------------------------------------------------------------
// Arcs

TEST(SvgPathArcs, QuarterCircleIsTheStandardCubic) {
  const Case cases[] = {
      {"M1 0 A1 1 0 0 1 0 1", {{false, {Bez(1, 0, 1, 0, 1, kKappa), Bez(0, 1, kKappa, 1, 0, 1)}}}},
      // The other sweep goes round the other centre, (1,1).
      {"M1 0 A1 1 0 0 0 0 1", {{false, {Bez(1, 0, 1, 0, 1 - kKappa, 0), Bez(0, 1, 0, 1 - kKappa, 0, 1)}}}},
      {"M100 0 a100 100 0 0 1 -100 100",
       {{false, {Bez(100, 0, 100, 0, 100, 100 * kKappa), Bez(0, 100, 100 * kKappa, 100, 0, 100)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-4f * std::fabs(c.splines[0].knots[0].px));
}

TEST(SvgPathArcs, HalfArcsAndFullCircle) {
  const float h = 5 * kKappa;
  const Case cases[] = {
      // Two half circles of radius 5 about (5,0), each of two quarter cubics; Z merges the end.
      {"M0 0 A5 5 0 0 1 10 0 A5 5 0 0 1 0 0 Z",
       {{true, {Bez(0, 0, 0, h, 0, -h), Bez(5, -5, 5 - h, -5, 5 + h, -5), Bez(10, 0, 10, -h, 10, h),
                Bez(5, 5, 5 + h, 5, 5 - h, 5)}}}},
      {"M0 0 A5 5 0 0 1 10 0 5 5 0 0 1 0 0z",
       {{true, {Bez(0, 0, 0, h, 0, -h), Bez(5, -5, 5 - h, -5, 5 + h, -5), Bez(10, 0, 10, -h, 10, h),
                Bez(5, 5, 5 + h, 5, 5 - h, 5)}}}},
      // Radii too small for the chord are scaled up to fit it: radius 1 becomes 5, and 2 by 1
      // becomes 10 by 5.
      {"M0 0 A1 1 0 0 1 10 0", {{false, {Bez(0, 0, 0, 0, 0, -h), Bez(5, -5, 5 - h, -5, 5 + h, -5), Bez(10, 0, 10, -h, 10, 0)}}}},
      {"M0 0 A2 1 0 0 1 20 0",
       {{false, {Bez(0, 0, 0, 0, 0, -h), Bez(10, -5, 10 - 2 * h, -5, 10 + 2 * h, -5), Bez(20, 0, 20, -h, 20, 0)}}}},
      // Negative radii count as positive; sub-normal radii are scaled like any others.
      {"M0 0 A-5 -5 0 0 1 10 0", {{false, {Bez(0, 0, 0, 0, 0, -h), Bez(5, -5, 5 - h, -5, 5 + h, -5), Bez(10, 0, 10, -h, 10, 0)}}}},
      {"M0 0 A1e-320 1e-320 0 0 1 10 0",
       {{false, {Bez(0, 0, 0, 0, 0, -h), Bez(5, -5, 5 - h, -5, 5 + h, -5), Bez(10, 0, 10, -h, 10, 0)}}}},
      // Large arc, negative sweep: 270 degrees about (0,5), three cubics.
      {"M0 0 A5 5 0 1 0 5 5",
       {{false, {Bez(0, 0, 0, 0, -h, 0), Bez(-5, 5, -5, 5 - h, -5, 5 + h), Bez(0, 10, -h, 10, h, 10), Bez(5, 5, 5, 5 + h, 5, 5)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-4f);
}

TEST(SvgPathArcs, FullCircleStaysOnTheCircle) {
  std::vector<Spline3D> out;
  ASSERT_TRUE(ParsePathData("M0 0 A5 5 0 0 1 10 0 A5 5 0 0 1 0 0 Z", out, nullptr));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].Segments(), 4);
  for (int seg = 0; seg < 4; ++seg)
    for (float t = 0.0f; t <= 1.0f; t += 0.125f) {
      Point3 p = out[0].InterpBezier3D(seg, t);
      EXPECT_NEAR(std::hypot(p.x - 5.0f, p.y), 5.0f, 5.0f * 3e-4f) << seg << " " << t;
    }
}

TEST(SvgPathArcs, RotatedEllipses) {
  // Radii 10 by 5 turned 90 degrees: the long axis runs along y, the chord (0,0)-(0,20) is a
  // diameter, and the half from angle 180 to 360 passes (5,10).
  const float a = 5 * kKappa, b = 10 * kKappa;
  ExpectPath({"M0 0 A10 5 90 0 1 0 20", {{false, {Bez(0, 0, 0, 0, a, 0), Bez(5, 10, 5, 10 - b, 5, 10 + b), Bez(0, 20, a, 20, 0, 20)}}}},
             1e-4f);
  // Radii 5 by 2.5 turned 30 degrees, the chord 20 long along the long axis: scaled to 10 by
  // 5, the centre on the chord's middle, and the mid knot 5 from it along the short axis.
  const float c30 = std::sqrt(3.0f) / 2.0f, s30 = 0.5f;
  const float ex = 20 * c30, ey = 20 * s30, cx = ex / 2, cy = ey / 2;
  const std::string d = "M0 0 A5 2.5 30 0 1 " + std::to_string(ex) + " " + std::to_string(ey);
  std::vector<Spline3D> out;
  ASSERT_TRUE(ParsePathData(d, out, nullptr));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].KnotCount(), 3);
  EXPECT_NEAR(out[0].GetKnotPoint(1).x, cx + 5 * s30, 1e-4f);
  EXPECT_NEAR(out[0].GetKnotPoint(1).y, cy - 5 * c30, 1e-4f);
  // Endpoints are exactly the numbers given, whatever the angle.
  for (const char* arc : {"M3.7 -2.1 A7 3 30 0 1 11.3 8.9", "M3.7 -2.1 A7 3 -123.4 1 0 11.3 8.9", "M3.7 -2.1 A70 3 77 1 1 11.3 8.9"}) {
    out.clear();
    ASSERT_TRUE(ParsePathData(arc, out, nullptr)) << arc;
    ASSERT_EQ(out.size(), 1u);
    const Spline3D& s = out[0];
    EXPECT_EQ(s.GetKnotPoint(0), Point3(3.7f, -2.1f, 0)) << arc;
    EXPECT_EQ(s.GetKnotPoint(s.KnotCount() - 1), Point3(11.3f, 8.9f, 0)) << arc;
    EXPECT_LE(s.Segments(), 4) << arc;
  }
}

// Arcs made from a known ellipse and the angles of their ends: every knot must lie on the
// ellipse, the cubics between them close to it (a 90 degree cubic strays by 2.7e-4 of the
// radius at most), and they must go round from the start angle to the end angle the way
// the flags say, in as many cubics as quarter turns begun.
TEST(SvgPathArcs, CubicsFollowTheEllipse) {
  struct Arc {
    double cx, cy, rx, ry, phiDeg, fromDeg, toDeg;
  };
  const Arc arcs[] = {
      {0, 0, 10, 5, 0, 0, 90},         {3, -2, 7, 3, 30, 10, 200},     {3, -2, 7, 3, 30, 200, 10},
      {-5, 4, 2, 9, -123.4, 45, 80},   {0, 0, 50, 1, 77, -100, 150},   {1, 1, 4, 4, 0, 0, 359},
      {0, 0, 3, 2, 45, 170, 190},      {0, 0, 5, 5, 0, 0, 180},        {20, 30, 0.5, 40, 10, 300, -30},
  };
  constexpr double kDeg = 3.14159265358979323846 / 180.0;
  for (const Arc& a : arcs) {
    const double c = std::cos(a.phiDeg * kDeg), s = std::sin(a.phiDeg * kDeg);
    auto at = [&](double deg, double& x, double& y) {
      const double ex = a.rx * std::cos(deg * kDeg), ey = a.ry * std::sin(deg * kDeg);
      x = a.cx + c * ex - s * ey;
      y = a.cy + s * ex + c * ey;
    };
    // A point in the ellipse's unit circle frame.
    auto unit = [&](const Point3& p, double& u, double& v) {
      const double dx = p.x - a.cx, dy = p.y - a.cy;
      u = (c * dx + s * dy) / a.rx;
      v = (-s * dx + c * dy) / a.ry;
    };
    double x0, y0, x1, y1;
    at(a.fromDeg, x0, y0);
    at(a.toDeg, x1, y1);
    const double sweepDeg = a.toDeg - a.fromDeg;
    char d[256];
    std::snprintf(d, sizeof d, "M%.17g %.17g A%.17g %.17g %.17g %d %d %.17g %.17g", x0, y0, a.rx, a.ry, a.phiDeg,
                  std::fabs(sweepDeg) > 180.0 ? 1 : 0, sweepDeg > 0.0 ? 1 : 0, x1, y1);
    std::vector<Spline3D> out;
    ASSERT_TRUE(ParsePathData(d, out, nullptr)) << d;
    ASSERT_EQ(out.size(), 1u) << d;
    const Spline3D& spline = out[0];
    EXPECT_EQ(spline.Segments(), static_cast<int>(std::ceil(std::fabs(sweepDeg) / 90.0 - 1e-9))) << d;
    for (int i = 0; i < spline.KnotCount(); ++i) {
      double u, v;
      unit(spline.GetKnotPoint(i), u, v);
      EXPECT_NEAR(std::hypot(u, v), 1.0, 1e-5) << d << ", knot " << i;
    }
    double turned = 0.0, prevAngle = a.fromDeg * kDeg;
    for (int seg = 0; seg < spline.Segments(); ++seg) {
      for (int k = 1; k <= 16; ++k) {
        double u, v;
        unit(spline.InterpBezier3D(seg, static_cast<float>(k) / 16.0f), u, v);
        EXPECT_NEAR(std::hypot(u, v), 1.0, 3e-4) << d << ", segment " << seg << " at " << k << "/16";
        const double angle = std::atan2(v, u);
        const double step = std::remainder(angle - prevAngle, 2.0 * 3.14159265358979323846);
        EXPECT_TRUE(step * sweepDeg >= -1e-6) << d << ": turns back in segment " << seg;
        turned += step;
        prevAngle = angle;
      }
    }
    EXPECT_NEAR(turned / kDeg, sweepDeg, 1e-3) << d;
  }
}

TEST(SvgPathArcs, DegenerateArcs) {
  const Case cases[] = {
      // A zero radius is a line.
      {"M0 0 A0 5 0 0 1 10 0", {{false, {Line(0, 0), End(10, 0)}}}},
      {"M0 0 a5 0 0 0 1 10 0", {{false, {Line(0, 0), End(10, 0)}}}},
      // An arc to its own start point is left out.
      {"M0 0 L5 0 A5 5 0 0 1 5 0 L10 0", {{false, {Line(0, 0), Line(5, 0), End(10, 0)}}}},
      {"M0 0 A5 5 0 0 1 0 0", {}},
      // Radii far beyond the chord: a straight curve with the handles on the chord.
      {"M0 0 A1e38 1e38 0 0 1 10 0", {{false, {Bez(0, 0, 0, 0, 10 / 3.0f, 0), Bez(10, 0, 20 / 3.0f, 0, 10, 0)}}}},
  };
  for (const Case& c : cases) ExpectPath(c, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Errors

TEST(SvgPathErrors, SayWhereAndWhat) {
  struct Err {
    std::string d;
    size_t offset;
    const char* what;
  };
  const Err cases[] = {
      {"L 10 10", 0, "expected a moveto command (M or m)"},
      {"  10 10", 2, "expected a moveto command (M or m)"},
      {"M 10", 4, "expected a number"},
      {"M 10 10 L 5", 11, "expected a number"},
      {"M 10,10 L,5 5", 9, "expected a number"},
      {"M0 0 L1 1,", 10, "expected a number"},
      {"M0 0 L1 1, L2 2", 11, "expected a number"},
      {"M0 0 L1 1 -", 10, "expected a number"},
      {"M1e 2", 2, "expected a number"},
      {"M.e1 0", 1, "expected a number"},
      {"M0 0 Lnan 0", 6, "expected a number"},
      {"M0 0 Linf 0", 6, "expected a number"},
      {"M0 0 C1 1 2 2 3", 15, "expected a number"},
      {"M0 0 H", 6, "expected a number"},
      {"M0 0 v,1", 6, "expected a number"},
      {"M0 0 S1 1 2", 11, "expected a number"},
      {"M0 0 Q1 1 2", 11, "expected a number"},
      {"M0 0 T1", 7, "expected a number"},
      {"M0 0 A5 5 0 0 0 10", 18, "expected a number"},
      {"M0 0 X1 1", 5, "expected a command"},
      {"M0 0 Z 1 1", 7, "expected a command"},
      {"M0 0 L1 1 \xc3\xa9", 10, "expected a command"},
      {"M0 0 A5 5 0 2 0 10 10", 12, "expected a flag (0 or 1)"},
      {"M0 0 A5 5 0 1", 13, "expected a flag (0 or 1)"},
      {"M0 0 L1e400 0", 6, "number out of range"},
      {"M0 0 L1e39 0", 6, "number out of range"},
      {"M0 0 L-1e400 0", 6, "number out of range"},
      // 1e799999, written with more leading zeros than the exponent's first digits outweigh.
      {"M0 0 L0." + std::string(200000, '0') + "1e1000000 0", 6, "number out of range"},
      {"M3e38 0 l3e38 0", 9, "coordinate out of range"},
      {"M0 0 l3e38 0 3e38 0", 13, "coordinate out of range"},
  };
  for (const Err& c : cases) {
    std::vector<Spline3D> out(1);  // a spline there before, which must stay alone
    PathError e;
    EXPECT_FALSE(ParsePathData(c.d, out, &e)) << c.d;
    EXPECT_EQ(e.offset, c.offset) << c.d;
    EXPECT_EQ(e.what, c.what) << c.d;
    EXPECT_EQ(out.size(), 1u) << c.d;
  }
  // Without a place to put the error, it still fails cleanly.
  std::vector<Spline3D> out;
  EXPECT_FALSE(ParsePathData("M0 0 L", out, nullptr));
  EXPECT_TRUE(out.empty());
}

}  // namespace
