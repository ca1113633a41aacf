// Sources appended in one batch leave what the same appends one at a time leave: the block's
// tables, the snapshot's order and elements, the Shapes list, the undo history and the
// notifications; and the node table is synchronised once for the batch, not once per append.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/windows/controls.h"
#include "params/append_batch.h"
#include "plugin_fixture.h"
#include "tests/params/params_fixture.h"

namespace {

const int kPerNode[] = {113, 114, 115, 116, 117, 118, 119, 120, 121, 122,
                        124, 125, 126, 127, 128, 129, 130, 131, 132};

// Counts the change messages of the object it watches.
using ChangeCounter = paramstest::Listener;

// Nodes by letter: A, B and C are spline nodes, '-' is no node (an entry the list refuses).
// Every case runs with the Shapes rollout open and closed (as when a scene is built).
struct Case {
  const char* name;
  std::string before;  // appended one at a time before, outside the batch
  std::string added;   // appended inside one undo step, in a batch or one at a time
  bool samePivot = false;  // new entries take the first entry's pivot
  bool gap = false;        // the first entry's position is moved past the others first
};

const Case kCases[] = {
    {"nothing", "", ""},
    {"one", "", "A"},
    {"several", "", "ABC"},
    {"a duplicate", "", "ABA"},
    {"onto a list", "AB", "CA"},
    {"no node among them", "", "A-B"},
    {"only no node", "A", "-"},
    {"shared pivot", "A", "BC", true},
    {"positions with a gap", "AB", "CA", false, true},
};

std::string Text(const Point3& p) {
  return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

struct AppendBatch : plugintest::PluginFixture {
  Tressor* t = nullptr;
  INode *a = nullptr, *b = nullptr, *c = nullptr;

  void NewScene(bool rolloutsOpen = true) {
    if (t != nullptr && t->ip != nullptr) t->EndEditParams(GetCOREInterface(), 0, nullptr);
    ResetCOREInterface();
    theHold.Reset();
    t = NewTressor();
    a = SplineNode(L"A", {plugintest::Poly({{0, 0, 0}, {10, 0, 0}})}, Point3(-40, 0, 0));
    b = SplineNode(L"B", {plugintest::Poly({{0, 0, 0}, {0, 10, 0}})}, Point3(0, 40, 0));
    c = SplineNode(L"C", {plugintest::Poly({{0, 0, 0}, {10, 10, 0}})}, Point3(40, 0, 0));
    if (rolloutsOpen) t->BeginEditParams(GetCOREInterface(), 0, nullptr);
  }
  ~AppendBatch() override {
    if (t != nullptr && t->ip != nullptr) t->EndEditParams(GetCOREInterface(), 0, nullptr);
  }

  INode* NodeOf(char letter) const { return letter == 'A' ? a : letter == 'B' ? b : letter == 'C' ? c : nullptr; }
  static std::string Narrow(const std::wstring& w) { return std::string(w.begin(), w.end()); }
  static std::string Name(INode* n) { return n == nullptr ? "-" : Narrow(n->GetName().str()); }

  // Everything the appends may have touched, a line per part.
  std::vector<std::string> State() const {
    IParamBlock2& pb = *t->pblock2;
    std::vector<std::string> lines;
    std::string line = "list:";
    for (int k = 0; k < pb.Count(pb_NodeList); ++k) line += " " + Name(pb.GetINode(pb_NodeList, 0, k));
    lines.push_back(line);
    for (int id : kPerNode) {
      line = "table " + std::to_string(id) + ":";
      const bool isFloat = BaseType(pb.GetParameterType(id)) == TYPE_FLOAT;
      for (int k = 0; k < pb.Count(id); ++k)
        line += " " + (isFloat ? std::to_string(pb.GetFloat(id, 0, k)) : std::to_string(pb.GetInt(id, 0, k)));
      lines.push_back(line);
    }
    lines.push_back("selected: " + std::to_string(pb.GetInt(pb_SelectedNodeIndex, 0)) + " snapshot " +
                    std::to_string(t->reader->current.selectedNode));
    line = "orders:";
    for (const ZR_orders& o : t->reader->orders) line += " " + std::to_string(o.tabIndex) + "@" + std::to_string(o.position);
    lines.push_back(line);
    for (const ZR_param_values_tab& e : t->reader->nodes) {
      lines.push_back("element " + Name(e.source.node) + " axis " + std::to_string(e.shapeAxis) + " order " +
                      std::to_string(e.axisOrder[0]) + std::to_string(e.axisOrder[1]) + std::to_string(e.axisOrder[2]) +
                      " pivot " + std::to_string(e.pivotType) + "/" + std::to_string(e.pivotPosition) + "/" +
                      std::to_string(e.pivotVertex) + " size " + Text(e.size) + " offset " + Text(e.offset) +
                      " rotation " + Text(e.rotation) + " reverse " + std::to_string(e.reverse) + " disabled " +
                      std::to_string(e.disabled) + " lock " + std::to_string(e.lockScale) + " " + Text(e.lockedScales) +
                      " watcher " + std::to_string(e.source.watcher != nullptr) + " shape " +
                      std::to_string(e.source.shape != nullptr));
    }
    if (HWND view = t->reader->nodeListView) {
      const ControlState list = *ReadControlState(view);
      line = "items:";
      for (const std::wstring& item : *list.items) line += " " + Narrow(item);
      lines.push_back(line + " selection " + std::to_string(*list.selected));
    }
    line = "undo:";
    for (const WStr& name : theHold.UndoNames()) line += " [" + Narrow(name.str()) + "]";
    lines.push_back(line);
    lines.push_back("rebuild pending: " + std::to_string(t->rebuildPending));
    return lines;
  }

  struct Outcome {
    std::vector<std::string> added, undone;
    int changes = 0;
  };

  Outcome Run(const Case& k, bool batched, bool rolloutsOpen) {
    NewScene(rolloutsOpen);
    for (char n : k.before) Append(t, NodeOf(n));
    if (k.samePivot) {
      t->pblock2->SetValue(pb_PivotType, 0, 2, 0);
      t->pblock2->SetValue(pb_SamePivot, 0, 1);
    }
    if (k.gap) t->pblock2->SetValue(pb_NodeOrder, 0, 5, 0);
    ChangeCounter counter;
    counter.ReplaceReference(0, t);
    theHold.Begin();
    if (batched) {
      const TR_AppendBatch batch(*t->reader);
      for (char n : k.added) Append(t, NodeOf(n));
    } else {
      for (char n : k.added) Append(t, NodeOf(n));
    }
    theHold.Accept(WStr(L"Add sources"));
    Outcome out;
    out.changes = counter.changes;
    out.added = State();
    theHold.Undo();
    out.undone = State();
    return out;
  }
};

TEST_F(AppendBatch, LeavesWhatAppendsOneAtATimeLeave) {
  for (bool open : {true, false}) {
    for (const Case& k : kCases) {
      SCOPED_TRACE(std::string(k.name) + (open ? ", rollouts open" : ", rollouts closed"));
      const Outcome single = Run(k, false, open);
      const Outcome batched = Run(k, true, open);
      EXPECT_EQ(batched.added, single.added);
      EXPECT_EQ(batched.undone, single.undone);
      EXPECT_EQ(batched.changes, single.changes);
    }
  }
}

TEST_F(AppendBatch, SynchronisesEachElementAboutOnce) {
  constexpr int kSources = 200;
  for (bool batched : {false, true}) {
    NewScene();
    const uint64_t before = t->reader->ElementSyncs();
    {
      std::optional<TR_AppendBatch> batch;
      if (batched) batch.emplace(*t->reader);
      for (int i = 0; i < kSources; ++i) Append(t, NodeOf("ABC"[i % 3]));
    }
    const uint64_t syncs = t->reader->ElementSyncs() - before;
    ASSERT_EQ(t->reader->nodes.Count(), kSources);
    // One at a time every append synchronises every element twice.
    if (batched) EXPECT_LE(syncs, 3u * kSources);
    else EXPECT_GE(syncs, static_cast<uint64_t>(kSources) * kSources);
  }
}

}  // namespace
