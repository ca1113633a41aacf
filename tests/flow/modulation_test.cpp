// Modulation: copies swell and shrink along each path spline between the limits.

#include <cmath>

#include "flow_fixture.h"

using namespace flowtest;

namespace {

using Modulation = FlowFixture;

// The unequal sides keep the X and Y factors apart, as a swapped divisor would show at once.
const Spline3D kSquare = Poly({{-1, -2, 0}, {1, -2, 0}, {1, 2, 0}, {-1, 2, 0}}, true);  // 2 by 4

// Width and height of copy i in its source's space, relative to the source's.
Point3 Factors(const FlowFixture& f, int i) {
  // The placement is undone on a duplicate, so the box below is measured along the source's own
  // axes and not along the path's.
  Spline3D s = *f.out.GetSpline(i);
  s.Transform(Inverse(f.builder.copies[i].placement));
  Box3 b;
  s.GetBBox(0, Matrix3(), b);
  // The square is flat and its Z width is zero, so Z gets a fixed 1 in place of a ratio.
  return Point3(b.Width().x / 2.0f, b.Width().y / 4.0f, 1.0f);
}

struct WaveCase {
  const char* name;
  int type;
  float frequency, amplitude, phase, scaleX, scaleY;
  std::vector<float> xFactors;  // of the copies at 0, 25, 50, 75, 100
};

// Both sources are the same square, so a morph equals its ends and a changed size can come from
// modulation alone. For type 0 the factor is 1 + (sin + 1) * 5 at amplitude 100: 6 at the start,
// 11 at a quarter of the path and 1 at three quarters. An X scale of 50 halves the part above 1,
// so 6 becomes 3.5.
TEST_F(Modulation, WaveAlongThePath) {
  const double s1 = std::sin(1.0);
  // At x = 75, n is 1 and the sign turns: (1.5 - 100) * -100 / 25000 / 10 adds 0.0394. At x = 100,
  // n is 2 and the result falls below 1, to 0.9208.
  const auto type2 = [](double x) {  // the stepped wave at L = 100, F = 1, A = 100, phase 0
    const double P = 100.0;
    const int n = static_cast<int>(x / (P * 0.5));
    return 1.0 + ((2.0 * x / P - n * P) * ((n % 2) ? -100.0 : 100.0) / 25000.0) / 10.0;
  };
  const WaveCase cases[] = {
      {"type 0", 0, 1, 100, 0, 100, 100, {6, 11, 6, 1, 6}},
      {"type 0, X not modulated", 0, 1, 100, 0, 0, 100, {1, 1, 1, 1, 1}},
      {"type 0, half the X", 0, 1, 100, 0, 50, 100, {3.5f, 6, 3.5f, 1, 3.5f}},
      {"type 1", 1, 1, 100, 0, 100, 100, {6, 11, 6, 11, 6}},
      {"type 2", 2, 1, 100, 0, 100, 100,
       {float(type2(0)), float(type2(25)), float(type2(50)), float(type2(75)), float(type2(100))}},
      {"frequency 0: constant sine of the phase", 0, 0, 100, 1, 100, 100,
       std::vector<float>(5, float(1.0 + (s1 + 1.0) * 5.0))},
      {"amplitude 0", 0, 1, 0, 0, 100, 100, {1, 1, 1, 1, 1}},
      {"an unknown type", 5, 1, 100, 0, 100, 100, {1, 1, 1, 1, 1}},
  };
  for (const WaveCase& c : cases) {
    ResetValues();
    AddSource({kSquare});
    AddSource({kSquare});
    SetPath({Line({0, 0, 0}, {100, 0, 0})});
    snap.current.spacing = 25.0f;
    snap.current.modulationOn = 1;
    snap.current.modulationType = c.type;
    snap.current.modulationFrequency = c.frequency;
    snap.current.modulationAmplitude = c.amplitude;
    snap.current.phase = c.phase;
    snap.current.limitStart = 0.0f;
    snap.current.limitEnd = 100.0f;
    snap.current.modulationScale = Point3(c.scaleX, c.scaleY, 100);
    Build();
    // Stops the test before the loop indexes copies that do not exist.
    ASSERT_EQ(builder.copies.Count(), 5) << c.name;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(Factors(*this, i).x, c.xFactors[i], 2e-4f) << c.name << " copy " << i;
  }
}

// Scaling by 6 about the origin would carry the centre to (60, 120). About its own centre it stays
// put, and the width grows from 2 to 12.
TEST_F(Modulation, ScalesAboutTheCopysOwnCentre) {
  Spline3D offCentre = kSquare;
  offCentre.Transform(TransMatrix(Point3(10, 20, 0)));
  AddSource({offCentre});
  AddSource({offCentre});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  snap.current.modulationOn = 1;
  snap.current.modulationAmplitude = 100;
  snap.current.limitEnd = 100;
  Build();
  Spline3D s = *out.GetSpline(0);
  s.Transform(Inverse(builder.copies[0].placement));
  Box3 b;
  s.GetBBox(0, Matrix3(), b);
  ExpectNear(b.Center(), Point3(10, 20, 0), 1e-4f);
  EXPECT_NEAR(b.Width().x, 12.0f, 1e-4f);
}

TEST_F(Modulation, LimitsAreTakenPerPathSpline) {
  AddSource({kSquare});
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0}), Line({0, 10, 0}, {200, 10, 0})});
  snap.current.spacing = 25.0f;
  snap.current.modulationOn = 1;
  snap.current.modulationAmplitude = 100;
  snap.current.limitStart = 0;
  snap.current.limitEnd = 50;
  Build();
  for (int i = 0; i < builder.copies.Count(); ++i) {
    const ZR_Spline& r = builder.copies[i];
    // The limits are percentages of each path spline's own length, so 50 ends at position 50 on
    // the first and at 100 on the second.
    const float L = r.pathSpline == 0 ? 100.0f : 200.0f;
    // The limit itself counts as inside, and a copy does stand exactly on it on both splines.
    const bool inside = r.position <= L * 0.5f;
    if (inside) {
      EXPECT_GT(Factors(*this, i).x, 1.0f + 1e-3f) << i;
    } else {
      EXPECT_NEAR(Factors(*this, i).x, 1.0f, 1e-6f) << i;
    }
  }
}

TEST_F(Modulation, OffLeavesCopiesAlone) {
  AddSource({kSquare});
  AddSource({kSquare});
  SetPath({Line({0, 0, 0}, {100, 0, 0})});
  // The other settings match the test of the copy's centre, where copy 0 grows six times, so the
  // switch alone keeps the factor at 1.
  snap.current.modulationOn = 0;
  snap.current.modulationAmplitude = 100;
  snap.current.limitEnd = 100;
  Build();
  EXPECT_NEAR(Factors(*this, 0).x, 1.0f, 1e-6f);
}

}  // namespace
