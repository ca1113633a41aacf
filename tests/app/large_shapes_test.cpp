// A source or a path of 10^5 knots builds, and gives what its few-knot equivalent gives:
// the same square drawn with every side split into many straight pieces, the same straight
// path split into many pieces. Copies are compared by their boxes and placements, since
// their knots differ in number.

#include <gtest/gtest.h>

#include "app/scene_builder.h"
#include "host/interface/core_interface.h"
#include "params/param_ids.h"

namespace {

using tressor::KnotDesc;
using tressor::NodeDesc;
using tressor::SceneDesc;
using tressor::SplineDesc;

KnotDesc Corner(Point3 p) {
  KnotDesc k;
  k.point = k.in = k.out = p;
  k.type = KTYPE_CORNER;
  return k;
}

// A closed square of side 2h about the origin, each side in `pieces` straight pieces.
NodeDesc Square(const char* name, float h, int pieces, Point3 at) {
  const Point3 corners[4] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}};
  NodeDesc n;
  n.name = name;
  n.transform.position = at;
  SplineDesc s;
  s.closed = true;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < pieces; ++i) {
      const float f = static_cast<float>(i) / static_cast<float>(pieces);
      s.knots.push_back(Corner(corners[c] + (corners[(c + 1) % 4] - corners[c]) * f));
    }
  n.splines.push_back(s);
  return n;
}

// A straight path along x of `length`, in `pieces` straight pieces.
NodeDesc Line(const char* name, float length, int pieces) {
  NodeDesc n;
  n.name = name;
  SplineDesc s;
  for (int i = 0; i <= pieces; ++i)
    s.knots.push_back(Corner(Point3(length * static_cast<float>(i) / static_cast<float>(pieces), 0, 0)));
  n.splines.push_back(s);
  return n;
}

SceneDesc Flow(int sourcePieces, int pathPieces) {
  SceneDesc scene;
  scene.nodes.push_back(Square("A", 10.0f, sourcePieces, Point3()));
  scene.nodes.push_back(Square("B", 20.0f, sourcePieces, Point3(0, 50, 0)));
  scene.nodes.push_back(Line("P", 1050.0f, pathPieces));
  tressor::TressorDesc t;
  t.name = "T";
  t.sources = {"A", "B"};
  t.path = "P";
  tressor::ParamSetting density;
  density.id = pb_Density;
  density.name = "Density";
  density.value.number = 100.0;  // a copy every 100 units
  t.params.push_back(density);
  scene.tressors.push_back(t);
  return scene;
}

struct Copy {
  Box3 box;
  Matrix3 placement;
};

std::vector<Copy> Build(const SceneDesc& scene) {
  tressor::BuildHostScene(scene);
  const tressor::BuildResult r = tressor::EvaluateScene(0);
  std::vector<Copy> out;
  const tressor::ObjectResult& o = r.objects.at(0);
  for (const tressor::CopyRecord& c : o.copies) {
    Copy copy;
    o.shape->GetSpline(c.copy)->GetBBox(0, Matrix3(), copy.box);
    copy.placement = c.placement;
    out.push_back(copy);
  }
  ResetCOREInterface();
  return out;
}

void ExpectNear(const Point3& a, const Point3& b, float tolerance, const char* what, size_t i) {
  EXPECT_NEAR(a.x, b.x, tolerance) << what << " of copy " << i;
  EXPECT_NEAR(a.y, b.y, tolerance) << what << " of copy " << i;
  EXPECT_NEAR(a.z, b.z, tolerance) << what << " of copy " << i;
}

TEST(LargeShapes, BuildLikeTheirFewKnotEquivalents) {
  constexpr int kPieces = 25000;  // 10^5 knots in each large shape
  const std::vector<Copy> few = Build(Flow(1, 1));
  ASSERT_GE(few.size(), 10u);
  const struct {
    const char* name;
    int sourcePieces, pathPieces;
  } cases[] = {{"large sources", kPieces, 1}, {"large path", 1, 4 * kPieces}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Copy> many = Build(Flow(c.sourcePieces, c.pathPieces));
    ASSERT_EQ(many.size(), few.size());
    for (size_t i = 0; i < few.size(); ++i) {
      ExpectNear(many[i].box.pmin, few[i].box.pmin, 1e-2f, "box min", i);
      ExpectNear(many[i].box.pmax, few[i].box.pmax, 1e-2f, "box max", i);
      for (int row = 0; row < 4; ++row) ExpectNear(many[i].placement.GetRow(row), few[i].placement.GetRow(row), 1e-2f, "placement", i);
    }
  }
}

}  // namespace
