/*
 * Works the Shapes rollout through simulated user actions and reads the outcome from two sides.
 * Items, ListSelection and Checked ask the controls, while Nodes, Ints and Selected ask the
 * parameter block, so a test can tell a stale view from a wrong model. Window handles are taken
 * from the reader at each call and need the rollouts open.
 */
#pragma once
// A Tressor in a scene with its rollouts open, and three spline nodes A, B and C to list.

#include <string>
#include <vector>

#include "host/windows/controls.h"
#include "host/windows/user_actions.h"
#include "plugin_fixture.h"

namespace uitest {

struct RolloutFixture : plugintest::PluginFixture {
  RolloutFixture() {
    t = NewTressor(L"Tressor01", &own);
    a = SplineNode(L"A", {plugintest::Poly({{0, 0, 0}, {10, 0, 0}})}, Point3(-40, 0, 0));
    b = SplineNode(L"B", {plugintest::Poly({{0, 0, 0}, {0, 10, 0}})}, Point3(0, 40, 0));
    c = SplineNode(L"C", {plugintest::Poly({{0, 0, 0}, {10, 10, 0}})}, Point3(40, 0, 0));
    t->BeginEditParams(GetCOREInterface(), 0, nullptr);
  }
  ~RolloutFixture() override {
    // A test may have ended the edit itself, or deleted the object and set t to null; neither may
    // end it again.
    if (t != nullptr && t->ip != nullptr) t->EndEditParams(GetCOREInterface(), 0, nullptr);
  }

  HWND shapes() const { return t->reader->shapesRollout; }
  HWND list() const { return t->reader->nodeListView; }
  std::vector<std::wstring> Items() const { return *ReadControlState(list())->items; }
  int ListSelection() const { return *ReadControlState(list())->selected; }
  bool Checked(int id) const { return ReadControlState(GetDlgItem(shapes(), id))->checked.value_or(false); }
  std::vector<int> Ints(int id) const {
    std::vector<int> v;
    for (int k = 0; k < t->pblock2->Count(id); ++k) v.push_back(t->pblock2->GetInt(id, 0, k));
    return v;
  }
  // In tab order, which differs from the order of Items once an entry is moved.
  std::vector<INode*> Nodes() const {
    std::vector<INode*> v;
    for (int k = 0; k < t->pblock2->Count(pb_NodeList); ++k) v.push_back(t->pblock2->GetINode(pb_NodeList, 0, k));
    return v;
  }
  int Selected() const { return t->pblock2->GetInt(pb_SelectedNodeIndex, 0); }

  // Add mode, a click on every node, then a right click.
  void AddByPicking(const std::vector<INode*>& nodes) {
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(UserClick(shapes(), 1003), UserResult::Done);
    for (INode* n : nodes) GetCOREInterface()->ClickNodeInViewport(n);
    GetCOREInterface()->RightClickInViewport();
  }

  Tressor* t = nullptr;
  INode* own = nullptr;
  INode *a = nullptr, *b = nullptr, *c = nullptr;
};

}  // namespace uitest
