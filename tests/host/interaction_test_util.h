#pragma once
// Helpers of the interaction tests: a fixture on a fresh core interface, a recorder of the
// host's broadcasts, and a parameter block that holds nodes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/core/broadcast.h"
#include "host/core/hold.h"
#include "host/core/render_context.h"
#include "host/interface/core_interface.h"
#include "host/paramblock/param_block.h"
#include "scene_test_util.h"

namespace interactiontest {

// One broadcast as heard: its code, the names of the nodes it carried (a node or a table),
// whether each of them was still in the scene, and a render context's time.
struct Heard {
  int code;
  std::vector<std::wstring> names;
  std::vector<bool> inScene;
  TimeValue renderTime = 0;
};

class Broadcasts {
 public:
  explicit Broadcasts(std::vector<int> codes) : codes_(std::move(codes)) {
    for (int c : codes_) RegisterNotification(&Broadcasts::Proc, this, c);
  }
  ~Broadcasts() { UnRegisterNotification(&Broadcasts::Proc, this); }
  std::vector<int> Codes() const {
    std::vector<int> out;
    for (const Heard& h : heard) out.push_back(h.code);
    return out;
  }
  std::vector<Heard> heard;

 private:
  static void Proc(void* param, NotifyInfo* info) {
    auto* self = static_cast<Broadcasts*>(param);
    Heard h{info->intcode, {}, {}, 0};
    Scene& s = GetCOREInterface()->GetScene();
    auto add = [&](INode* n) {
      h.names.push_back(n->GetName().str());
      h.inScene.push_back(s.Contains(n));
    };
    if (info->intcode == NOTIFY_NODES_DELETE_SET || info->intcode == NOTIFY_NODES_PRE_DELETE) {
      for (INode* n : *static_cast<Tab<INode*>*>(info->callParam)) add(n);
    } else if (info->intcode == NOTIFY_NODE_PRE_DELETE || info->intcode == NOTIFY_NODE_ADDED) {
      add(static_cast<INode*>(info->callParam));
    } else if (info->intcode == NOTIFY_PRE_RENDERFRAME) {
      h.renderTime = static_cast<RenderGlobalContext*>(info->callParam)->time;
    } else {
      EXPECT_EQ(info->callParam, nullptr);
    }
    self->heard.push_back(h);
  }
  std::vector<int> codes_;
};

enum : ParamID { kNode = 1, kNodes = 2 };

inline ParamDef NodeDef(ParamID id, const wchar_t* name, int type) {
  ParamDef d;
  d.id = id;
  d.internalName = name;
  d.type = type;
  return d;
}

// A fresh core interface before and after each test, and a block with a node and a node
// table.
class InteractionTest : public ::testing::Test {
 protected:
  InteractionTest()
      : desc(7, L"nodes", 0, nullptr, 0, 1, 0, {},
             {NodeDef(kNode, L"node", TYPE_INODE), NodeDef(kNodes, L"nodes", TYPE_INODE_TAB)}) {
    ResetCOREInterface();
    block = std::make_unique<IParamBlock2>(&desc, nullptr);
  }
  ~InteractionTest() override {
    block.reset();
    ResetCOREInterface();
  }

  INode* Node(const wchar_t* name, Object* obj = nullptr) { return scene.CreateNode(WStr(name), obj); }
  INode* LineNode(const wchar_t* name, Point3 a, Point3 b) { return Node(name, scenetest::Line(a, b)); }
  static Tab<INode*> TabOf(std::initializer_list<INode*> nodes) {
    Tab<INode*> t;
    for (INode* n : nodes) t.Append(n);
    return t;
  }
  std::vector<INode*> BlockNodes() {
    std::vector<INode*> out{block->GetINode(kNode)};
    for (int i = 0; i < block->Count(kNodes); ++i) out.push_back(block->GetINode(kNodes, 0, i));
    return out;
  }
  std::vector<std::wstring> SelectedNames() const {
    std::vector<std::wstring> out;
    for (int i = 0; i < ip.GetSelNodeCount(); ++i) out.push_back(ip.GetSelNode(i)->GetName().str());
    return out;
  }

  Interface& ip = *GetCOREInterface();
  Scene& scene = ip.GetScene();
  ParamBlockDesc2 desc;
  std::unique_ptr<IParamBlock2> block;
};

}  // namespace interactiontest
