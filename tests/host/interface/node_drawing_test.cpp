// Nodes drawn in a viewport as the viewport shows them: shapes, meshes as wires, markers for
// what has no geometry, the wire and selection colours, hidden nodes.

#include "host/interface/node_drawing.h"

#include <gtest/gtest.h>

#include "host/graphics/viewport.h"
#include "tests/host/interaction_test_util.h"

namespace {

struct NodeDrawingTest : interactiontest::InteractionTest {
  ViewExp vpt{&scene};
  const std::vector<Drawn>& Draw(INode* n) {
    vpt.getGW()->clearDrawn();
    DrawNode(*n, 0, vpt);
    return vpt.getGW()->drawn();
  }
};

TEST_F(NodeDrawingTest, ShapesMeshesAndEmptyNodesInTheirColours) {
  INode* line = LineNode(L"Line", Point3(0, 0, 0), Point3(10, 0, 0));
  line->SetWireColor(0x00FF8000);  // blue 255, green 128, red 0
  line->SetNodeTM(0, TransMatrix(Point3(5, 5, 5)));
  const auto& shape = Draw(line);
  ASSERT_EQ(shape.size(), 1u);
  EXPECT_EQ(shape[0].kind, Drawn::Polyline);
  EXPECT_EQ(shape[0].color, (Color{0.0f, 128 / 255.0f, 1.0f}));
  EXPECT_EQ(shape[0].points.front(), Point3(5, 5, 5));  // in the world
  EXPECT_EQ(shape[0].points.back(), Point3(15, 5, 5));

  ip.SelectNode(line);
  EXPECT_EQ(Draw(line)[0].color, GetUIColor(UI_COLOR_SELECTION));

  INode* box = Node(L"Box", new MeshObject(2, 4, 6));
  const auto& wires = Draw(box);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(wires[0].kind, Drawn::Segments);
  ASSERT_EQ(wires[0].points.size(), 24u);  // twelve edges
  for (size_t i = 0; i < 24; i += 2) {
    const Point3 d = wires[0].points[i + 1] - wires[0].points[i];
    const int axes = (d.x != 0) + (d.y != 0) + (d.z != 0);
    EXPECT_EQ(axes, 1);  // each along one axis of the box
  }

  INode* empty = Node(L"Empty");
  empty->SetNodeTM(0, TransMatrix(Point3(1, 2, 3)));
  const auto& marker = Draw(empty);
  ASSERT_EQ(marker.size(), 1u);
  EXPECT_EQ(marker[0].kind, Drawn::Marker);
  EXPECT_EQ(marker[0].points[0], Point3(1, 2, 3));

  empty->Hide(true);
  EXPECT_TRUE(Draw(empty).empty());
}

// A window whose drawing goes to a sink records nothing: a node that drew is still one that
// drew, and gets no marker besides.
TEST_F(NodeDrawingTest, ANodeDrawnIntoASinkIsDrawnOnce) {
  struct Counting : DrawnSink {
    std::vector<Drawn::Kind> kinds;
    void Take(const Drawn& d) override { kinds.push_back(d.kind); }
  } sink;
  INode* line = LineNode(L"Line", Point3(0, 0, 0), Point3(10, 0, 0));
  INode* empty = Node(L"Empty");
  vpt.getGW()->setSink(&sink);
  DrawNode(*line, 0, vpt);
  DrawNode(*empty, 0, vpt);
  vpt.getGW()->setSink(nullptr);
  EXPECT_EQ(sink.kinds, (std::vector<Drawn::Kind>{Drawn::Polyline, Drawn::Marker}));
  EXPECT_TRUE(vpt.getGW()->drawn().empty());
}

}  // namespace
