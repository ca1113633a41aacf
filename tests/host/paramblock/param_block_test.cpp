// IParamBlock2 made from a table of parameter definitions: typed values and tables, bad IDs
// and indexes, animation keys, node references that outlive or die before the block and its
// undo records, accessor calls, notifications, cloning, and undo/redo of random edits.

#include "host/paramblock/param_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/core/hold.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_util.h"

using hosttest::RaisesTabIndexError;

namespace {

// IDs deliberately differ from the positions in the table (position 1 is no ID at all).
enum : ParamID {
  kFloat = 10,     // animatable
  kInt = 20,
  kBool = 30,
  kPoint = 40,     // not animatable
  kNode = 50,
  kFloatTab = 60,  // animatable
  kIntTab = 70,
  kBoolTab = 80,   // default 2
  kNodeTab = 90,
};
// Dump and the type tests walk this list, so a parameter added to the enum but not here would
// escape their comparisons.
constexpr ParamID kAllIDs[] = {kFloat, kInt, kBool, kPoint, kNode, kFloatTab, kIntTab, kBoolTab, kNodeTab};
// RandomEdits::Table draws an index from 0 to 3 into this array, so its bounds have to follow the
// number of entries.
constexpr ParamID kTables[] = {kFloatTab, kIntTab, kBoolTab, kNodeTab};
// Chosen near valid values: 1 and 0 are positions in the table of nine but no IDs, -1 lies below
// the range, 11 is one past kFloat and 100 is beyond kNodeTab.
constexpr ParamID kUnknownIDs[] = {1, 0, -1, 11, 100};

// The defaults here and below are not zero, so an element filled with its default can be told from
// one that was merely zeroed.
constexpr float kFloatDef = 2.5f, kFloatTabDef = 1.5f;
constexpr int kIntDef = 7, kBoolDef = 1, kIntTabDef = -4, kBoolTabDef = 2;
constexpr Point3 kPointDef{1.0f, 2.0f, 3.0f};

PB2Value FloatV(float f) { PB2Value v; v.f = f; return v; }
PB2Value IntV(int i) { PB2Value v; v.i = i; return v; }
PB2Value PointV(const Point3& p) { PB2Value v; v.p = p; return v; }

ParamDef Def(ParamID id, const wchar_t* name, int type, uint32_t flags, PB2Value def, PBAccessor* accessor) {
  ParamDef d;
  d.id = id;
  d.internalName = name;
  d.type = type;
  d.flags = flags;
  d.def = def;
  d.accessor = accessor;
  return d;
}

// Any element's value at t, read with the getter of its type.
PB2Value Read(IParamBlock2& b, ParamID id, TimeValue t, int tabIndex) {
  // Switching on the base type lets a table element and a single value share a branch. The getter
  // must match the type, because the block answers false to any other and the expectation inside
  // the branch would fail.
  PB2Value v;
  Interval valid = FOREVER;
  switch (BaseType(b.GetParameterType(id))) {
    case TYPE_FLOAT: EXPECT_TRUE(b.GetValue(id, t, v.f, valid, tabIndex)); break;
    case TYPE_INT:
    case TYPE_BOOL: EXPECT_TRUE(b.GetValue(id, t, v.i, valid, tabIndex)); break;
    case TYPE_POINT3: EXPECT_TRUE(b.GetValue(id, t, v.p, valid, tabIndex)); break;
    case TYPE_INODE: {
      INode* node = nullptr;
      EXPECT_TRUE(b.GetValue(id, t, node, valid, tabIndex));
      v.n = node;
      break;
    }
    default: ADD_FAILURE() << "type of " << id;
  }
  return v;
}

// Records every call with what the block holds at that moment.
class RecordingAccessor : public PBAccessor {
 public:
  // Holds both the value handed to the accessor and the value the block gives back during the
  // call. When the two agree, the block stored the value before it called.
  struct SetCall {
    ParamID id;
    int tabIndex;
    TimeValue t;
    PB2Value v;
    ReferenceMaker* owner;
    PB2Value stored;  // read back from the block during the call
  };
  // The count is what the block passed and countNow is what it answers when asked during the call.
  // After a deletion of 3 elements out of 5 these are 3 and 2.
  struct TabCall {
    tab_changes code;
    bool tabNull;
    ReferenceMaker* owner;
    ParamID id;
    int tabIndex, count;
    int countNow;  // the table's count during the call
  };

  void Set(PB2Value& v, ReferenceMaker* owner, ParamID id, int tabIndex, TimeValue t) override {
    // Reads the block from inside its own call, so the block has to be in a consistent state by
    // the time it runs an accessor. Without a block, an empty value is recorded.
    sets.push_back(SetCall{id, tabIndex, t, v, owner, block ? Read(*block, id, t, tabIndex) : PB2Value{}});
  }
  void TabChanged(tab_changes code, Tab<PB2Value>* tab, ReferenceMaker* owner, ParamID id, int tabIndex,
                  int count) override {
    // A countNow of -1 stands for no block to ask, and cannot be mistaken for the count of an
    // empty table.
    tabs.push_back(TabCall{code, tab == nullptr, owner, id, tabIndex, count, block ? block->Count(id) : -1});
  }
  void Clear() {
    sets.clear();
    tabs.clear();
  }

  // Borrowed from the fixture, which sets it once the block exists and clears it before the block
  // goes. A pointer left behind would be read by the next accessor call.
  IParamBlock2* block = nullptr;
  std::vector<SetCall> sets;
  std::vector<TabCall> tabs;
};

// The block's owner: refers to the block and records every message with the parameter the
// block named at that moment.
class Watcher : public ReferenceMaker {
 public:
  // A message as it arrived. The lastID is asked of the block at that moment, because a later
  // change would overwrite it. It is -1 for a message that the target was deleted.
  struct Heard {
    RefMessage message;
    ReferenceTarget* target;
    PartID part;
    ParamID lastID;
  };
  void Watch(IParamBlock2* b) { ASSERT_EQ(ReplaceReference(0, b), REF_SUCCEED); }
  int NumRefs() override { return 1; }
  ReferenceTarget* GetReference(int i) override { return i == 0 ? block_ : nullptr; }
  RefResult NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool) override {
    // When the target is being deleted the block must not be asked anything more, so both the
    // parameter query and the onHear callback are skipped for that message.
    const bool gone = message == REFMSG_TARGET_DELETED;
    heard.push_back(Heard{message, target, part, !gone && block_ ? block_->LastNotifyParamID() : -1});
    if (onHear && !gone) onHear();
    return REF_SUCCEED;
  }
  // Keeps the order and the repeats of the change messages. Callers that care just about which
  // parameters were named turn the result into a set.
  std::vector<ParamID> ChangedIDs() const {
    std::vector<ParamID> ids;
    for (const Heard& h : heard)
      if (h.message == REFMSG_CHANGE) ids.push_back(h.lastID);
    return ids;
  }

  std::vector<Heard> heard;
  std::function<void()> onHear;

 protected:
  void SetReference(int i, ReferenceTarget* target) override {
    // The cast holds because Watch hands over an IParamBlock2. A null target clears the pointer,
    // after which messages are recorded with the ID -1.
    if (i == 0) block_ = static_cast<IParamBlock2*>(target);
  }

 private:
  IParamBlock2* block_ = nullptr;
};

// Text of the exact bit pattern in hexadecimal, so 1.0f gives 3f800000 and -0.0f gives 80000000.
// Comparing values would not do here: NaN differs from itself, and 0.0f equals -0.0f.
std::string Bits(float f) {
  std::ostringstream os;
  os << std::hex << std::bit_cast<uint32_t>(f);
  return os.str();
}

class ParamBlockTest : public ::testing::Test {
 protected:
  // Builds the table of nine parameters. The accessor hangs on kFloat, kNode, kFloatTab, kIntTab
  // and kNodeTab and is missing from the other four, so the tests can check that changes to those
  // four are not reported to it.
  ParamBlockTest()
      : desc(7, L"test", 0, nullptr, 0, 1, 0, {},
             {
                 Def(kFloat, L"float", TYPE_FLOAT, P_ANIMATABLE, FloatV(kFloatDef), &accessor),
                 Def(kInt, L"int", TYPE_INT, 0, IntV(kIntDef), nullptr),
                 Def(kBool, L"bool", TYPE_BOOL, 0, IntV(kBoolDef), nullptr),
                 Def(kPoint, L"point", TYPE_POINT3, 0, PointV(kPointDef), nullptr),
                 Def(kNode, L"node", TYPE_INODE, 0, PB2Value{}, &accessor),
                 Def(kFloatTab, L"floats", TYPE_FLOAT_TAB, P_ANIMATABLE, FloatV(kFloatTabDef), &accessor),
                 Def(kIntTab, L"ints", TYPE_INT_TAB, 0, IntV(kIntTabDef), &accessor),
                 Def(kBoolTab, L"bools", TYPE_BOOL_TAB, 0, IntV(kBoolTabDef), nullptr),
                 Def(kNodeTab, L"nodes", TYPE_INODE_TAB, 0, PB2Value{}, &accessor),
             }) {
    // The undo stack outlives a single test, so steps left by an earlier one are dropped here.
    // Otherwise Steps() would not start from zero.
    theHold.Reset();
    for (const char* name : {"n0", "n1", "n2", "n3"}) {
      // Widens a two-character name. The 2 is the length of each name in the list and has to
      // change with it.
      std::wstring w(name, name + 2);
      nodes.push_back(scene.CreateNode(WStr(w), nullptr));
      nodeNames[nodes.back()] = name;
    }
    // The block is made first, then the owner refers to it, then the accessor may read it. Until
    // the last of these, accessor calls would record no stored values.
    block = std::make_unique<IParamBlock2>(&desc, &owner);
    owner.Watch(block.get());
    accessor.block = block.get();
  }
  // The accessor outlives the block by the order of the members, so its pointer is cleared before
  // the block is destroyed.
  ~ParamBlockTest() override { accessor.block = nullptr; }

  // Forgets what the accessor and the owner saw so far.
  void ClearLogs() {
    accessor.Clear();
    owner.heard.clear();
  }

  // Looks the node up by address without touching it. A question mark therefore means a pointer
  // the fixture does not know, such as one a test has dropped from the map before deleting the
  // node.
  std::string NodeText(INode* n) const {
    if (n == nullptr) return "-";
    auto it = nodeNames.find(n);
    return it == nodeNames.end() ? "?" : it->second;
  }
  std::string ValueText(int base, const PB2Value& v) const {
    switch (base) {
      case TYPE_FLOAT: return Bits(v.f);
      case TYPE_INT:
      case TYPE_BOOL: return std::to_string(v.i);
      case TYPE_POINT3: return Bits(v.p.x) + "," + Bits(v.p.y) + "," + Bits(v.p.z);
      // An empty reference has no node to ask, so null is kept as null and printed as a dash.
      case TYPE_INODE: return NodeText(v.n != nullptr ? v.n->AsNode() : nullptr);
    }
    return "??";
  }

  // Everything the block holds, as text: every element of every parameter (its keys when it
  // has any, else its value, floats to the bit), the references the block holds, and how
  // often each node has the block among its dependents.
  std::string Dump(IParamBlock2& b) const {
    // Two blocks, or one block at two moments, count as equal when their texts match. For a new
    // block the first line reads 10[1] 40200000, which is kFloat with one element holding 2.5.
    std::ostringstream os;
    int nodeElements = 0;
    for (ParamID id : kAllIDs) {
      const int base = BaseType(b.GetParameterType(id));
      const int n = b.Count(id);
      os << id << "[" << n << "]";
      for (int i = 0; i < n; ++i) {
        os << " ";
        // An element with a controller is described by its keys alone. Reading it at time 0 would
        // miss differences at other times.
        if (const Control* c = b.GetController(id, i)) {
          os << "{";
          for (const AnimKey& k : c->keys) os << k.time << ":" << ValueText(base, k.value) << " ";
          os << "}";
        } else {
          PB2Value v = Read(b, id, 0, i);
          os << ValueText(base, v);
          if (base == TYPE_INODE && v.n != nullptr) ++nodeElements;
        }
      }
      os << "\n";
    }
    // Empty reference slots are left out of the count. In a consistent block the number held
    // equals the number of elements that name a node, as in refs 1 for 1 node elements.
    int held = 0;
    for (int i = 0; i < b.NumRefs(); ++i)
      if (b.GetReference(i) != nullptr) ++held;
    os << "refs " << held << " for " << nodeElements << " node elements;";
    for (INode* node : nodes) {
      // Just the entries for the given block are counted, so a clone and its original give the
      // same text even though both depend on the same nodes. The loop calls into each node, so a
      // deleted one must leave the list before the next Dump.
      int asDependent = 0;
      for (int i = 0; i < node->NumDependents(); ++i)
        if (node->GetDependent(i) == &b) ++asDependent;
      os << " " << NodeText(node) << "<-" << asDependent;
    }
    return os.str();
  }

  // The undo step count, to tell whether an operation recorded something.
  static size_t Steps() { return theHold.UndoNames().size(); }

  // Members are destroyed from the last to the first. The block holds pointers to the description,
  // the owner and the accessor, so these three have to stand above it.
  RecordingAccessor accessor;
  ParamBlockDesc2 desc;
  Scene scene;
  std::vector<INode*> nodes;
  std::map<const INode*, std::string> nodeNames;
  Watcher owner;
  std::unique_ptr<IParamBlock2> block;  // goes first, while the scene and owner still exist
};

// ---------------------------------------------------------------------------------------------
// Values and types

TEST_F(ParamBlockTest, StartsAtTheDefaultsWithEmptyTables) {
  EXPECT_EQ(block->NumParams(), 9);
  EXPECT_EQ(block->GetDesc(), &desc);
  EXPECT_EQ(block->GetOwner(), &owner);
  EXPECT_EQ(block->GetFloat(kFloat), kFloatDef);
  EXPECT_EQ(block->GetInt(kInt), kIntDef);
  EXPECT_EQ(block->GetInt(kBool), kBoolDef);
  EXPECT_EQ(block->GetPoint3(kPoint), kPointDef);
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  // A single value counts as one element, whereas a table starts with none. Code that loops up to
  // Count can therefore treat both alike, as Dump does.
  for (ParamID id : {kFloat, kInt, kBool, kPoint, kNode}) EXPECT_EQ(block->Count(id), 1) << id;
  for (ParamID id : kTables) EXPECT_EQ(block->Count(id), 0) << id;
  EXPECT_EQ(block->GetParameterType(kFloatTab), TYPE_FLOAT_TAB);
  EXPECT_EQ(block->GetParameterType(kNode), TYPE_INODE);
  EXPECT_EQ(block->NumRefs(), 0);

  // New table elements take the default.
  EXPECT_EQ(block->Append(kFloatTab, 2, static_cast<const float*>(nullptr)), 2);
  // A null array asks for defaults. The cast is needed to choose the overload, since a bare
  // nullptr fits more than one pointer type.
  EXPECT_EQ(block->Append(kIntTab, 2, static_cast<const int*>(nullptr)), 2);
  EXPECT_EQ(block->Append(kBoolTab, 2, static_cast<const int*>(nullptr)), 2);
  EXPECT_EQ(block->Append(kNodeTab, 2, static_cast<INode* const*>(nullptr)), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(block->GetFloat(kFloatTab, 0, i), kFloatTabDef);
    EXPECT_EQ(block->GetInt(kIntTab, 0, i), kIntTabDef);
    EXPECT_EQ(block->GetInt(kBoolTab, 0, i), kBoolTabDef) << "a bool table keeps 2";
    EXPECT_EQ(block->GetINode(kNodeTab, 0, i), nullptr);
  }
}

TEST_F(ParamBlockTest, TypedWritesAndReadsRefuseOtherTypes) {
  // With one element in each table, index 0 is valid. A refusal below can then come from the type
  // alone and not from the index.
  for (ParamID id : kTables) block->SetCount(id, 1);
  const std::string before = Dump(*block);
  INode* node = nodes[0];
  struct Write {
    const char* type;
    std::function<bool(ParamID)> set;
    std::set<int> accepts;  // base types that take it
  };
  const Write writes[] = {
      {"float", [&](ParamID id) { return block->SetValue(id, 0, 9.0f, 0); }, {TYPE_FLOAT}},
      {"int", [&](ParamID id) { return block->SetValue(id, 0, 9, 0); }, {TYPE_INT, TYPE_BOOL}},
      {"point3", [&](ParamID id) { return block->SetValue(id, 0, Point3(9, 9, 9), 0); }, {TYPE_POINT3}},
      {"node", [&](ParamID id) { return block->SetValue(id, 0, node, 0); }, {TYPE_INODE}},
  };
  // An open hold would collect a record from a refused write, and accepting it would add a step.
  // The count of zero after Accept shows that none was made.
  theHold.Begin();
  ClearLogs();
  for (const Write& w : writes) {
    for (ParamID id : kAllIDs) {
      const int base = BaseType(block->GetParameterType(id));
      // Skips the pairs that fit, such as an int into a bool, and tries each mismatched pair of
      // value type and parameter.
      if (w.accepts.count(base) != 0) continue;
      EXPECT_FALSE(w.set(id)) << w.type << " into " << id;
    }
  }
  EXPECT_EQ(Dump(*block), before) << "refused writes change nothing";
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_TRUE(accessor.sets.empty());
  theHold.Accept(L"refused");
  EXPECT_EQ(Steps(), 0u) << "refused writes record nothing";

  // Reads of another type are refused and leave the output alone.
  Interval valid = FOREVER;
  float f = -1.0f;
  int i = -1;
  Point3 p(-1, -1, -1);
  // Starts at a real node and not at null, so a refused read that cleared its output would be
  // noticed.
  INode* n = node;
  EXPECT_FALSE(block->GetValue(kInt, 0, f, valid));
  EXPECT_FALSE(block->GetValue(kFloat, 0, i, valid));
  EXPECT_FALSE(block->GetValue(kFloatTab, 0, p, valid));
  EXPECT_FALSE(block->GetValue(kPoint, 0, n, valid));
  EXPECT_FALSE(block->GetValue(kNodeTab, 0, f, valid));
  EXPECT_EQ(f, -1.0f);
  EXPECT_EQ(i, -1);
  EXPECT_EQ(p, Point3(-1, -1, -1));
  EXPECT_EQ(n, node);
  EXPECT_EQ(valid, FOREVER);

  // The matching writes are taken; ints go to bools as they are.
  EXPECT_TRUE(block->SetValue(kFloat, 0, 4.25f));
  EXPECT_TRUE(block->SetValue(kInt, 0, -12));
  EXPECT_TRUE(block->SetValue(kBool, 0, 2));
  EXPECT_TRUE(block->SetValue(kPoint, 0, Point3(4, 5, 6)));
  EXPECT_TRUE(block->SetValue(kNode, 0, node));
  EXPECT_TRUE(block->SetValue(kIntTab, 0, 33, 0));
  EXPECT_TRUE(block->SetValue(kBoolTab, 0, 2, 0));
  EXPECT_EQ(block->GetFloat(kFloat), 4.25f);
  EXPECT_EQ(block->GetInt(kInt), -12);
  EXPECT_EQ(block->GetInt(kBool), 2);
  EXPECT_EQ(block->GetPoint3(kPoint), Point3(4, 5, 6));
  EXPECT_EQ(block->GetINode(kNode), node);
  EXPECT_EQ(block->GetInt(kIntTab, 0, 0), 33);
  EXPECT_EQ(block->GetInt(kBoolTab, 0, 0), 2);
  // A scalar parameter ignores the table index.
  EXPECT_TRUE(block->SetValue(kInt, 0, 5, 3));
  // Written with index 3 and read with index 8, yet both reach the one value. Indexes are checked
  // for tables and ignored for single values.
  EXPECT_EQ(block->GetInt(kInt, 0, 8), 5);
}

TEST_F(ParamBlockTest, BoolTableKeepsTwo) {
  const int vals[] = {0, 1, 2};
  EXPECT_EQ(block->Append(kBoolTab, 3, vals), 3);
  block->SetCount(kBoolTab, 4);
  // The table is 0, 1, 2 and, after growing to four, the default 2. Overwriting the first element
  // gives 2, 1, 2, 2, so a 2 has come through appending, growing and setting without turning into
  // 1.
  EXPECT_TRUE(block->SetValue(kBoolTab, 0, 2, 0));
  std::vector<int> got;
  for (int i = 0; i < block->Count(kBoolTab); ++i) got.push_back(block->GetInt(kBoolTab, 0, i));
  EXPECT_EQ(got, (std::vector<int>{2, 1, 2, kBoolTabDef}));
}

TEST_F(ParamBlockTest, NaNIsStoredAndReadBackAsNaN) {
  // Tested with isnan below, because NaN does not compare equal to itself. The neighbours, element
  // 0 and the y of the point, are checked by value to show that they were not disturbed.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  block->SetCount(kFloatTab, 2);
  EXPECT_TRUE(block->SetValue(kFloat, 0, nan));
  EXPECT_TRUE(block->SetValue(kFloatTab, 0, nan, 1));
  EXPECT_TRUE(block->SetValue(kPoint, 0, Point3(nan, 1.0f, nan)));
  EXPECT_TRUE(std::isnan(block->GetFloat(kFloat)));
  EXPECT_TRUE(std::isnan(block->GetFloat(kFloatTab, 0, 1)));
  EXPECT_EQ(block->GetFloat(kFloatTab, 0, 0), kFloatTabDef);
  const Point3 p = block->GetPoint3(kPoint);
  EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.z));
  EXPECT_EQ(p.y, 1.0f);
  const float appended[] = {nan};
  block->Append(kFloatTab, 1, appended);
  EXPECT_TRUE(std::isnan(block->GetFloat(kFloatTab, 0, 2)));
}

// ---------------------------------------------------------------------------------------------
// Tables

TEST_F(ParamBlockTest, TablesResizeWithDefaultsForNewElements) {
  auto floats = [&] {
    std::vector<float> v;
    for (int i = 0; i < block->Count(kFloatTab); ++i) v.push_back(block->GetFloat(kFloatTab, 0, i));
    return v;
  };
  const float vals[] = {10, 20, 30};
  // Append returns the new size of the table, so 3, then 4, and still 4 when nothing is added.
  EXPECT_EQ(block->Append(kFloatTab, 3, vals), 3);
  EXPECT_EQ(block->Append(kFloatTab, 1, static_cast<const float*>(nullptr)), 4);
  EXPECT_EQ(block->Append(kFloatTab, 0, vals), 4);
  EXPECT_EQ(floats(), (std::vector<float>{10, 20, 30, kFloatTabDef}));
  block->SetCount(kFloatTab, 6);
  EXPECT_EQ(floats(), (std::vector<float>{10, 20, 30, kFloatTabDef, kFloatTabDef, kFloatTabDef}));
  block->SetCount(kFloatTab, 2);
  EXPECT_EQ(floats(), (std::vector<float>{10, 20}));
  block->SetCount(kFloatTab, -3);
  EXPECT_EQ(block->Count(kFloatTab), 2) << "a negative count is ignored";
  // Delete returns how many elements it removed and not how many remain. Here both are 1, but
  // removing 3 of 5 elements in the next test returns 3 with 2 left.
  EXPECT_EQ(block->Delete(kFloatTab, 0, 1), 1);
  EXPECT_EQ(floats(), (std::vector<float>{20}));
  EXPECT_EQ(block->Delete(kFloatTab, 1, 0), 0);
  block->ZeroCount(kFloatTab);
  EXPECT_EQ(block->Count(kFloatTab), 0);
  // Growing again must fill with the default, although the places held 10 and 20 before.
  block->SetCount(kFloatTab, 2);
  EXPECT_EQ(floats(), (std::vector<float>{kFloatTabDef, kFloatTabDef})) << "no old value comes back";

  // Keys go with their element.
  ASSERT_TRUE(block->SetKey(kFloatTab, 100, 5.0f, 1));
  block->SetCount(kFloatTab, 1);
  block->SetCount(kFloatTab, 2);
  // The element that had the key was cut off by the smaller count. The new one at the same index
  // has no keys and reads the default at time 100, where the old key stood.
  EXPECT_EQ(block->GetController(kFloatTab, 1), nullptr);
  EXPECT_EQ(block->GetFloat(kFloatTab, 100, 1), kFloatTabDef);

  // Node elements let go of their nodes when they go.
  INode* const ns[] = {nodes[0], nodes[1], nodes[0]};
  EXPECT_EQ(block->Append(kNodeTab, 3, ns), 3);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 2), nodes[0]);
  // Removes the first two of n0, n1, n0. The last element moves to index 0 with its reference
  // intact, so n0 keeps one dependent entry for the block and n1 keeps none.
  EXPECT_EQ(block->Delete(kNodeTab, 0, 2), 2);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 0), nodes[0]);
  EXPECT_NE(Dump(*block).find("refs 1 for 1 node elements; n0<-1 n1<-0"), std::string::npos) << Dump(*block);
  block->ZeroCount(kNodeTab);
  EXPECT_NE(Dump(*block).find("refs 0 for 0 node elements; n0<-0 n1<-0"), std::string::npos) << Dump(*block);

  // Scalars have no table to resize.
  block->SetCount(kFloat, 5);
  // Resizing a single value is ignored and raises no error, unlike the use of an unknown ID.
  EXPECT_EQ(block->Count(kFloat), 1);
}

TEST_F(ParamBlockTest, TabChangedReportsAppendsAndDeletes) {
  const int vals[] = {1, 2, 3};
  block->Append(kIntTab, 3, vals);
  block->Append(kIntTab, 2, vals);
  // The table holds 1, 2, 3, 1, 2 at this point. Taking three elements from index 1 leaves the
  // first and the last, 1 and 2, which the end of the test reads back.
  EXPECT_EQ(block->Delete(kIntTab, 1, 3), 3);
  INode* const ns[] = {nodes[2]};
  block->Append(kNodeTab, 1, ns);
  block->Append(kBoolTab, 1, vals);  // no accessor on this one

  // Five tables changes with an accessor or without were made after the start, and the one to
  // kBoolTab has no accessor to call, so four reports remain.
  ASSERT_EQ(accessor.tabs.size(), 4u);
  struct Expected {
    tab_changes code;
    ParamID id;
    int tabIndex, count, countNow;
  };
  const Expected expected[] = {
      {tab_append, kIntTab, 0, 3, 3},
      {tab_append, kIntTab, 3, 2, 5},
      {tab_delete, kIntTab, 1, 3, 2},
      {tab_append, kNodeTab, 0, 1, 1},
  };
  for (size_t k = 0; k < 4; ++k) {
    const auto& got = accessor.tabs[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(got.code, expected[k].code);
    EXPECT_EQ(got.id, expected[k].id);
    EXPECT_EQ(got.tabIndex, expected[k].tabIndex);
    EXPECT_EQ(got.count, expected[k].count);
    EXPECT_EQ(got.countNow, expected[k].countNow) << "called after the table changed";
    EXPECT_TRUE(got.tabNull);
    EXPECT_EQ(got.owner, &owner);
  }
  EXPECT_EQ(block->GetInt(kIntTab, 0, 0), 1);
  EXPECT_EQ(block->GetInt(kIntTab, 0, 1), 2);
}

TEST_F(ParamBlockTest, AccessorSetSeesTheStoredValue) {
  block->SetCount(kFloatTab, 3);
  block->SetCount(kNodeTab, 2);
  // Drops what the resizing above reported, so that the records start with the first write.
  ClearLogs();
  EXPECT_TRUE(block->SetValue(kFloatTab, 160, 4.5f, 2));
  EXPECT_TRUE(block->SetKey(kFloat, 320, -8.0f));
  EXPECT_TRUE(block->SetValue(kFloat, 480, -9.0f));  // animated now: a key at 480
  EXPECT_TRUE(block->SetValue(kNodeTab, 0, nodes[3], 1));
  EXPECT_TRUE(block->SetValue(kNode, 0, nodes[1], 0));
  EXPECT_TRUE(block->SetValue(kInt, 0, 3));  // no accessor on this one

  ASSERT_EQ(accessor.sets.size(), 5u);
  struct Expected {
    ParamID id;
    int tabIndex;
    TimeValue t;
  };
  // The index and time must be those of the call that made the change. A set on an animated value
  // reports the time of its key, here 480, and a single value reports index 0.
  const Expected expected[] = {{kFloatTab, 2, 160}, {kFloat, 0, 320}, {kFloat, 0, 480}, {kNodeTab, 1, 0}, {kNode, 0, 0}};
  for (size_t k = 0; k < 5; ++k) {
    const auto& got = accessor.sets[k];
    SCOPED_TRACE(k);
    EXPECT_EQ(got.id, expected[k].id);
    EXPECT_EQ(got.tabIndex, expected[k].tabIndex);
    EXPECT_EQ(got.t, expected[k].t);
    EXPECT_EQ(got.owner, &owner);
  }
  EXPECT_EQ(accessor.sets[0].v.f, 4.5f);
  EXPECT_EQ(accessor.sets[0].stored.f, 4.5f) << "the value is stored before the accessor runs";
  EXPECT_EQ(accessor.sets[1].v.f, -8.0f);
  EXPECT_EQ(accessor.sets[1].stored.f, -8.0f);
  EXPECT_EQ(accessor.sets[2].stored.f, -9.0f);
  EXPECT_EQ(accessor.sets[3].v.n, nodes[3]);
  EXPECT_EQ(accessor.sets[3].stored.n, nodes[3]);
  EXPECT_EQ(accessor.sets[4].stored.n, nodes[1]);
}

TEST_F(ParamBlockTest, EveryChangeNotifiesDependentsNamingTheParameter) {
  block->SetCount(kFloatTab, 2);
  block->SetCount(kNodeTab, 1);
  // Gives element 0 keys and leaves element 1 without, so the table rows below cover both an
  // animated element and a constant one.
  block->SetKey(kFloatTab, 0, 1.0f, 0);
  const int ints[] = {1};
  struct Change {
    const char* what;
    ParamID id;
    std::function<void()> run;
  };
  // The rows run in this order and lean on each other: float key makes the keys that float keys
  // deleted removes, int append adds the element that int delete takes, and node count leaves
  // three elements for node zero. A row that changed nothing would send nothing and fail the size
  // check.
  const Change changes[] = {
      {"float", kFloat, [&] { block->SetValue(kFloat, 0, 1.0f); }},
      {"int", kInt, [&] { block->SetValue(kInt, 0, 1); }},
      {"float key", kFloat, [&] { block->SetKey(kFloat, 10, 1.0f); }},
      {"bool", kBool, [&] { block->SetValue(kBool, 0, 0); }},
      {"point", kPoint, [&] { block->SetValue(kPoint, 0, Point3()); }},
      {"node", kNode, [&] { block->SetValue(kNode, 0, nodes[0]); }},
      {"float table", kFloatTab, [&] { block->SetValue(kFloatTab, 0, 2.0f, 1); }},
      {"node table", kNodeTab, [&] { block->SetValue(kNodeTab, 0, nodes[1], 0); }},
      {"float keys deleted", kFloat, [&] { block->DeleteKeys(kFloat); }},
      {"int append", kIntTab, [&] { block->Append(kIntTab, 1, ints); }},
      {"table key", kFloatTab, [&] { block->SetKey(kFloatTab, 5, 2.0f, 0); }},
      {"bool append", kBoolTab, [&] { block->Append(kBoolTab, 1, ints); }},
      {"node count", kNodeTab, [&] { block->SetCount(kNodeTab, 3); }},
      {"int delete", kIntTab, [&] { block->Delete(kIntTab, 0, 1); }},
      {"node zero", kNodeTab, [&] { block->ZeroCount(kNodeTab); }},
  };
  for (const Change& c : changes) {
    owner.heard.clear();
    c.run();
    // Exactly one message is expected even for a change to several elements, such as growing the
    // node table from one to three.
    ASSERT_EQ(owner.heard.size(), 1u) << c.what;
    EXPECT_EQ(owner.heard[0].message, REFMSG_CHANGE) << c.what;
    EXPECT_EQ(owner.heard[0].target, block.get()) << c.what;
    EXPECT_EQ(owner.heard[0].lastID, c.id) << c.what;
    EXPECT_EQ(block->LastNotifyParamID(), c.id) << c.what;
  }
  // Changes that change nothing tell nobody.
  owner.heard.clear();
  // Each of these calls is valid but has no effect: the same size, no new elements, an empty
  // range, and keys deleted where there are none.
  block->SetCount(kIntTab, block->Count(kIntTab));
  block->Append(kIntTab, 0, ints);
  block->Delete(kIntTab, 0, 0);
  block->DeleteKeys(kInt);
  EXPECT_TRUE(owner.heard.empty());
}

TEST_F(ParamBlockTest, BadIDsAndIndexesThrowAndChangeNothing) {
  block->SetCount(kFloatTab, 2);
  block->SetCount(kIntTab, 2);
  const float f[] = {1.0f};
  const int i[] = {1};
  const Point3 p[] = {Point3()};
  INode* const n[] = {nodes[0]};
  block->Append(kNodeTab, 1, n);
  block->SetKey(kFloatTab, 10, 3.0f, 1);
  const std::string before = Dump(*block);
  const int refsBefore = block->NumRefs();

  // The calls are collected first and run later inside one hold. The lambdas copy the loop
  // variables and arrays they use, because the loop variables are gone by then.
  std::vector<std::pair<std::string, std::function<void()>>> calls;
  for (ParamID id : kUnknownIDs) {
    const std::string tag = "id " + std::to_string(id) + ": ";
    // An unknown ID raises an index error, while a known ID with the wrong type returns false.
    // Callers have to keep the two outcomes apart.
    calls.emplace_back(tag + "SetValue float", [=, this] { block->SetValue(id, 0, 1.0f); });
    calls.emplace_back(tag + "SetValue int", [=, this] { block->SetValue(id, 0, 1); });
    calls.emplace_back(tag + "SetValue point", [=, this] { block->SetValue(id, 0, Point3()); });
    calls.emplace_back(tag + "SetValue node", [=, this] { block->SetValue(id, 0, nodes[1]); });
    calls.emplace_back(tag + "SetKey", [=, this] { block->SetKey(id, 0, 1.0f); });
    calls.emplace_back(tag + "GetFloat", [=, this] { block->GetFloat(id); });
    calls.emplace_back(tag + "GetINode", [=, this] { block->GetINode(id); });
    calls.emplace_back(tag + "Count", [=, this] { block->Count(id); });
    calls.emplace_back(tag + "SetCount", [=, this] { block->SetCount(id, 3); });
    calls.emplace_back(tag + "ZeroCount", [=, this] { block->ZeroCount(id); });
    calls.emplace_back(tag + "Append float", [=, this] { block->Append(id, 1, f); });
    calls.emplace_back(tag + "Append int", [=, this] { block->Append(id, 1, i); });
    calls.emplace_back(tag + "Append point", [=, this] { block->Append(id, 1, p); });
    calls.emplace_back(tag + "Append node", [=, this] { block->Append(id, 1, n); });
    calls.emplace_back(tag + "Delete", [=, this] { block->Delete(id, 0, 1); });
    calls.emplace_back(tag + "DeleteKeys", [=, this] { block->DeleteKeys(id); });
    calls.emplace_back(tag + "GetController", [=, this] { block->GetController(id); });
    calls.emplace_back(tag + "KeyFrameAtTime", [=, this] { block->KeyFrameAtTime(id, 0); });
    calls.emplace_back(tag + "GetParameterType", [=, this] { block->GetParameterType(id); });
  }
  for (int bad : {-1, 2, 1000}) {
    const std::string tag = "index " + std::to_string(bad) + ": ";
    calls.emplace_back(tag + "SetValue float", [=, this] { block->SetValue(kFloatTab, 0, 1.0f, bad); });
    calls.emplace_back(tag + "SetValue int", [=, this] { block->SetValue(kIntTab, 0, 1, bad); });
    // The node table has one element, so the index is shifted down to -2, 1 and 999. The bool
    // table is empty, so the next line shifts it up to 0, 3 and 1001. Each value stays out of
    // range, and the nearest one is just past the end.
    calls.emplace_back(tag + "SetValue node", [=, this] { block->SetValue(kNodeTab, 0, nodes[1], bad - 1); });
    calls.emplace_back(tag + "SetValue bool", [=, this] { block->SetValue(kBoolTab, 0, 1, bad + 1); });
    calls.emplace_back(tag + "SetKey", [=, this] { block->SetKey(kFloatTab, 5, 1.0f, bad); });
    calls.emplace_back(tag + "GetFloat", [=, this] { block->GetFloat(kFloatTab, 10, bad); });
    calls.emplace_back(tag + "GetInt", [=, this] { block->GetInt(kIntTab, 0, bad); });
    calls.emplace_back(tag + "GetINode", [=, this] { block->GetINode(kNodeTab, 0, bad - 1); });
    calls.emplace_back(tag + "DeleteKeys", [=, this] { block->DeleteKeys(kFloatTab, bad); });
    calls.emplace_back(tag + "GetController", [=, this] { block->GetController(kFloatTab, bad); });
    calls.emplace_back(tag + "KeyFrameAtTime", [=, this] { block->KeyFrameAtTime(kFloatTab, 10, bad); });
  }
  // Deleted ranges must lie inside the table (count 2).
  for (auto [start, num] : {std::pair{-1, 1}, {1, 2}, {2, 1}, {0, 3}, {5, 1}}) {
    // With two elements, the ranges start before the table, run one past its end, start at its
    // end, are longer than the table, and start far outside. A range is refused as a whole,
    // without removing the part that fits.
    calls.emplace_back("Delete " + std::to_string(start) + "," + std::to_string(num),
                       [=, this] { block->Delete(kIntTab, start, num); });
  }

  theHold.Begin();
  ClearLogs();
  for (const auto& [what, call] : calls) EXPECT_TRUE(RaisesTabIndexError(call)) << what;
  EXPECT_EQ(Dump(*block), before);
  EXPECT_EQ(block->NumRefs(), refsBefore);
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_TRUE(accessor.sets.empty());
  EXPECT_TRUE(accessor.tabs.empty());
  theHold.Accept(L"nothing");
  EXPECT_EQ(Steps(), 0u) << "nothing was recorded";
}

// ---------------------------------------------------------------------------------------------
// Animation

TEST_F(ParamBlockTest, KeysInterpolateLinearlyAndHoldOutside) {
  EXPECT_EQ(block->GetController(kFloat), nullptr);
  ASSERT_TRUE(block->SetKey(kFloat, 100, 20.0f));
  // Set after the key at 100, so the block has to sort the keys by itself. Interpolation between
  // neighbours depends on that order.
  ASSERT_TRUE(block->SetKey(kFloat, 0, 10.0f));  // keys kept in time order
  struct Case {
    TimeValue t;
    float expected;
  };
  // Between the keys the value is 10 + 10 * t / 100, so time 25 gives 12.5 and time 99 gives 19.9.
  // Before the first key and after the last one, the nearest key's value holds.
  for (const Case& c : {Case{-5000, 10}, Case{0, 10}, Case{25, 12.5f}, Case{50, 15}, Case{99, 19.9f},
                        Case{100, 20}, Case{4800, 20}}) {
    EXPECT_FLOAT_EQ(block->GetFloat(kFloat, c.t), c.expected) << "t " << c.t;
  }
  EXPECT_TRUE(block->KeyFrameAtTime(kFloat, 0));
  EXPECT_TRUE(block->KeyFrameAtTime(kFloat, 100));
  EXPECT_FALSE(block->KeyFrameAtTime(kFloat, 50));
  const Control* c = block->GetController(kFloat);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->IsAnimated());
  ASSERT_EQ(c->NumKeys(), 2);
  EXPECT_EQ(c->keys[0].time, 0);
  EXPECT_EQ(c->keys[1].time, 100);

  // Keys of one table element leave the others alone.
  block->SetCount(kFloatTab, 2);
  ASSERT_TRUE(block->SetKey(kFloatTab, -200, 0.0f, 1));
  ASSERT_TRUE(block->SetKey(kFloatTab, 200, 8.0f, 1));
  // Time 100 lies 300 of the 400 ticks from -200 to 200, so the value is 8 * 0.75 = 6.
  EXPECT_FLOAT_EQ(block->GetFloat(kFloatTab, 100, 1), 6.0f);
  EXPECT_EQ(block->GetController(kFloatTab, 0), nullptr);
  EXPECT_EQ(block->GetFloat(kFloatTab, 100, 0), kFloatTabDef);

  // Keys as far apart as time allows still interpolate.
  block->SetCount(kFloatTab, 3);
  // The two times are 4,000,000,000 apart, more than a signed 32-bit integer can hold, so their
  // difference has to be worked out in a wider type. At 1,000,000,000 three quarters of the way
  // are covered: -1 + 2 * 0.75 = 0.5.
  ASSERT_TRUE(block->SetKey(kFloatTab, -2000000000, -1.0f, 2));
  ASSERT_TRUE(block->SetKey(kFloatTab, 2000000000, 1.0f, 2));
  EXPECT_FLOAT_EQ(block->GetFloat(kFloatTab, 0, 2), 0.0f);
  EXPECT_FLOAT_EQ(block->GetFloat(kFloatTab, 1000000000, 2), 0.5f);
}

TEST_F(ParamBlockTest, AnimatedReadsNarrowTheIntervalConstantOnesLeaveIt) {
  ASSERT_TRUE(block->SetKey(kFloat, 0, 1.0f));
  ASSERT_TRUE(block->SetKey(kFloat, 100, 2.0f));
  block->SetValue(kNode, 0, nodes[0]);
  // The times lie before, between, on and after the keys. In all four cases the interval shrinks
  // to the one instant, even where the value stays constant outside the keys.
  for (TimeValue t : {-50, 30, 100, 900}) {
    Interval valid(-1000, 1000);
    float v = 0;
    ASSERT_TRUE(block->GetValue(kFloat, t, v, valid));
    EXPECT_EQ(valid, Interval(t, t)) << "t " << t;
  }
  struct Getter {
    const char* what;
    std::function<bool(Interval&)> get;
  };
  float f = 0;
  int i = 0;
  Point3 p;
  INode* n = nullptr;
  // The parameter is animatable but its element has no keys, so the read counts as constant. What
  // matters is the element's keys and not the flag of the parameter.
  block->SetCount(kFloatTab, 1);
  const Getter constant[] = {
      {"int", [&](Interval& iv) { return block->GetValue(kInt, 30, i, iv); }},
      {"point", [&](Interval& iv) { return block->GetValue(kPoint, 30, p, iv); }},
      {"node", [&](Interval& iv) { return block->GetValue(kNode, 30, n, iv); }},
      {"table float", [&](Interval& iv) { return block->GetValue(kFloatTab, 30, f, iv, 0); }},
  };
  for (const Getter& r : constant) {
    for (Interval start : {FOREVER, Interval(-1000, 1000)}) {
      // Copied for each read, because the getter may narrow the interval it is given. Both an
      // endless and a bounded interval must come back as they were.
      Interval valid = start;
      ASSERT_TRUE(r.get(valid)) << r.what;
      EXPECT_EQ(valid, start) << r.what;
    }
  }
}

TEST_F(ParamBlockTest, SetValueOnAnAnimatedElementSetsTheKeyAtThatTime) {
  EXPECT_TRUE(block->SetValue(kFloat, 70, 3.0f));
  EXPECT_EQ(block->GetController(kFloat), nullptr) << "a value without keys stays constant";
  // Written at time 70 but read at -400. Without keys the time of a write has no meaning, and the
  // value applies to all times.
  EXPECT_EQ(block->GetFloat(kFloat, -400), 3.0f);

  ASSERT_TRUE(block->SetKey(kFloat, 0, 10.0f));
  ASSERT_TRUE(block->SetKey(kFloat, 100, 20.0f));
  EXPECT_TRUE(block->SetValue(kFloat, 100, 30.0f));
  EXPECT_EQ(block->GetController(kFloat)->NumKeys(), 2) << "the key at that time is replaced";
  EXPECT_EQ(block->GetFloat(kFloat, 100), 30.0f);
  // The time has no key yet, so one is added. The keys are then 10 at 0, 0 at 50 and 30 at 100,
  // which gives 5 at time 25 and 15 at time 75.
  EXPECT_TRUE(block->SetValue(kFloat, 50, 0.0f));
  EXPECT_EQ(block->GetController(kFloat)->NumKeys(), 3);
  EXPECT_TRUE(block->KeyFrameAtTime(kFloat, 50));
  EXPECT_FLOAT_EQ(block->GetFloat(kFloat, 25), 5.0f);
  EXPECT_FLOAT_EQ(block->GetFloat(kFloat, 75), 15.0f);
  EXPECT_EQ(block->GetFloat(kFloat, 0), 10.0f);

  // Deleting the keys keeps the value at time 0.
  ASSERT_TRUE(block->SetKey(kFloat, -100, 0.0f));
  block->DeleteKeys(kFloat);
  EXPECT_EQ(block->GetController(kFloat), nullptr);
  EXPECT_EQ(block->GetFloat(kFloat, 0), 10.0f);
  EXPECT_EQ(block->GetFloat(kFloat, 5000), 10.0f);
}

TEST_F(ParamBlockTest, SetKeyIsRefusedWhereNothingAnimates) {
  // The element makes index 0 valid, so the call on the int table below is turned down for its
  // type and does not raise an index error.
  block->SetCount(kIntTab, 1);
  const std::string before = Dump(*block);
  theHold.Begin();
  ClearLogs();
  EXPECT_FALSE(block->SetKey(kPoint, 0, Point3(1, 1, 1))) << "not animatable";
  EXPECT_FALSE(block->SetKey(kInt, 0, 1.0f)) << "not a float";
  EXPECT_FALSE(block->SetKey(kIntTab, 0, 1.0f, 0));
  EXPECT_FALSE(block->SetKey(kFloat, 0, Point3(1, 1, 1))) << "not a Point3";
  EXPECT_EQ(Dump(*block), before);
  EXPECT_EQ(block->GetController(kPoint), nullptr);
  EXPECT_TRUE(owner.heard.empty());
  EXPECT_TRUE(accessor.sets.empty());
  theHold.Accept(L"refused");
  EXPECT_EQ(Steps(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Node references

TEST_F(ParamBlockTest, NodeValuesAreReferencesOfTheBlock) {
  ASSERT_TRUE(block->SetValue(kNode, 0, nodes[0]));
  EXPECT_EQ(block->GetINode(kNode), nodes[0]);
  EXPECT_NE(Dump(*block).find("refs 1 for 1 node elements; n0<-1 n1<-0"), std::string::npos) << Dump(*block);
  // Replacing the node has to release the old one too. The reference count stays at 1 and moves
  // from n0 to n1.
  ASSERT_TRUE(block->SetValue(kNode, 0, nodes[1]));
  EXPECT_NE(Dump(*block).find("refs 1 for 1 node elements; n0<-0 n1<-1"), std::string::npos) << Dump(*block);
  ASSERT_TRUE(block->SetValue(kNode, 0, static_cast<INode*>(nullptr)));
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  EXPECT_NE(Dump(*block).find("refs 0 for 0 node elements; n0<-0 n1<-0"), std::string::npos) << Dump(*block);
}

TEST_F(ParamBlockTest, DeletedNodeLeavesItsElementsEmpty) {
  INode* doomed = nodes[1];
  // The node to be deleted is named by the single value and twice by the table, so one deletion
  // has to clear three elements of two parameters.
  INode* const ns[] = {doomed, nodes[2], doomed};
  block->SetValue(kNode, 0, doomed);
  block->Append(kNodeTab, 3, ns);
  // Whoever hears of it reads the block: nothing may point to the deleted node by then.
  std::vector<std::string> readWhileHeard;
  owner.onHear = [&] {
    std::string s;
    for (INode* n : {block->GetINode(kNode), block->GetINode(kNodeTab, 0, 0), block->GetINode(kNodeTab, 0, 1),
                     block->GetINode(kNodeTab, 0, 2)})
      s += n == nullptr ? std::string("-") : std::string(n->GetName().str().begin(), n->GetName().str().end());
    readWhileHeard.push_back(s);
  };
  owner.heard.clear();
  // Taken out of both lists before the node is deleted, because Dump calls into each node in the
  // list. From here on nodes[1] is the former nodes[2], named n2.
  nodeNames.erase(doomed);
  nodes.erase(nodes.begin() + 1);

  scene.DeleteNode(doomed);
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  ASSERT_EQ(block->Count(kNodeTab), 3) << "the elements stay, empty";
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 0), nullptr);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 1), nodes[1]);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 2), nullptr);
  EXPECT_NE(Dump(*block).find("refs 1 for 1 node elements"), std::string::npos) << Dump(*block);

  const std::vector<ParamID> ids = owner.ChangedIDs();
  // Compared as sets, so the test does not fix how many messages the deletion sends or in what
  // order. Each message must still be a change of the block and not a deletion.
  EXPECT_EQ(std::set<ParamID>(ids.begin(), ids.end()), (std::set<ParamID>{kNode, kNodeTab}));
  for (const Watcher::Heard& h : owner.heard) {
    EXPECT_EQ(h.message, REFMSG_CHANGE) << "the block itself did not go";
    EXPECT_EQ(h.target, block.get());
  }
  ASSERT_FALSE(readWhileHeard.empty());
  // The reading order is the single node, then the three table elements, so n2 stands third. The
  // last reading is the one compared.
  EXPECT_EQ(readWhileHeard.back(), "--n2-");
  // The callback refers to a local vector. Clearing it ends the recording before the writes below
  // and keeps it from running once the vector is gone.
  owner.onHear = nullptr;

  // The emptied elements work as before.
  EXPECT_TRUE(block->SetValue(kNodeTab, 0, nodes[0], 0));
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 0), nodes[0]);
  EXPECT_EQ(block->Delete(kNodeTab, 1, 2), 2);
}

TEST_F(ParamBlockTest, NodeDeletedWhileUndoRecordsHoldIt) {
  INode* doomed = nodes[1];
  INode* const ns[] = {doomed, nodes[2]};
  theHold.Begin();
  block->Append(kNodeTab, 2, ns);
  theHold.Accept(L"add");
  theHold.Begin();
  block->SetValue(kNode, 0, doomed);
  theHold.Accept(L"set");
  theHold.Begin();
  block->SetValue(kNode, 0, nodes[3]);
  theHold.Accept(L"set again");
  ASSERT_TRUE(theHold.Undo());  // "set again": its record holds doomed as the value to go back to
  EXPECT_EQ(block->GetINode(kNode), doomed);

  nodeNames.erase(doomed);
  nodes.erase(nodes.begin() + 1);
  // Deleted outside a hold, so no Undo can bring the node back. The steps that name it must still
  // run and put an empty element in its place.
  scene.DeleteNode(doomed);
  EXPECT_EQ(block->GetINode(kNode), nullptr);

  ASSERT_TRUE(theHold.Undo());  // "set": back to no node
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  ASSERT_TRUE(theHold.Undo());  // "add"
  EXPECT_EQ(block->Count(kNodeTab), 0);
  ASSERT_TRUE(theHold.Redo());
  ASSERT_EQ(block->Count(kNodeTab), 2);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 0), nullptr) << "a deleted node comes back empty";
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 1), nodes[1]);
  ASSERT_TRUE(theHold.Redo());  // "set": its node is gone
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  ASSERT_TRUE(theHold.Redo());  // "set again"
  // With the deleted node gone from the list, nodes[2] is the former nodes[3], which is the node
  // this step had set.
  EXPECT_EQ(block->GetINode(kNode), nodes[2]);
  EXPECT_NE(Dump(*block).find("refs 2 for 2 node elements"), std::string::npos) << Dump(*block);

  // And the other way round: a redo that holds a node whose deletion comes after the undo.
  ASSERT_TRUE(theHold.Undo());
  // The value to go back to was the deleted node, so undoing gives an empty element.
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  INode* last = nodes[2];
  nodeNames.erase(last);
  nodes.pop_back();
  scene.DeleteNode(last);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(block->GetINode(kNode), nullptr);
  // Drops the records here, while the scene and its remaining nodes still exist.
  theHold.Reset();
}

TEST_F(ParamBlockTest, UndoRecordsDoNotPileUpReferences) {
  theHold.Begin();
  block->SetValue(kNode, 0, nodes[2]);
  theHold.Accept(L"set");
  // However often a step is undone and redone, its record keeps one hold on the node.
  ASSERT_TRUE(theHold.Undo());
  ASSERT_TRUE(theHold.Redo());
  // Counted after one full round, so that anything the first Undo and Redo add is already in the
  // number and the loop can ask for no growth at all.
  const int dependents = nodes[2]->NumDependents();
  for (int round = 0; round < 4; ++round) {
    ASSERT_TRUE(theHold.Undo());
    ASSERT_TRUE(theHold.Redo());
    EXPECT_EQ(nodes[2]->NumDependents(), dependents) << "round " << round;
  }
}

// Records of changes to a long table stay small in the reference graph: a record holds
// each node once however often the table names it, and the block's own messages never
// reach its records.
TEST_F(ParamBlockTest, RecordsHoldEachNodeOnceAndHearNothingFromTheBlock) {
  INode* const ns[] = {nodes[2], nodes[2], nodes[2], nodes[2]};
  block->Append(kNodeTab, 4, ns);
  // Both counts are taken with four elements in place and before the recorded steps, so the
  // differences below come from those steps alone.
  const int nodeDependents = nodes[2]->NumDependents(), blockDependents = block->NumDependents();
  for (int round = 0; round < 3; ++round) {
    theHold.Begin();
    block->Append(kNodeTab, 4, ns);
    theHold.Accept(L"add");
  }
  // Each table element is a dependent of its own, giving 3 * 4 = 12, while each record adds one,
  // although it covers four elements naming the node. That makes 15 more.
  EXPECT_EQ(nodes[2]->NumDependents(), nodeDependents + 3 * 4 + 3) << "12 new elements, 3 records";
  // The records do not register with the block, so a change to it does not have to be sent through
  // the whole undo stack.
  EXPECT_EQ(block->NumDependents(), blockDependents);
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(theHold.Undo());
  ASSERT_EQ(block->Count(kNodeTab), 4);
  for (int round = 0; round < 3; ++round) ASSERT_TRUE(theHold.Redo());
  ASSERT_EQ(block->Count(kNodeTab), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(block->GetINode(kNodeTab, 0, i), nodes[2]) << "element " << i;
  theHold.Reset();
}

TEST_F(ParamBlockTest, ChangeOfAReferencedNodeReachesTheBlocksDependents) {
  block->SetValue(kNode, 0, nodes[0]);
  INode* const ns[] = {nodes[2], nodes[3]};
  block->Append(kNodeTab, 2, ns);
  block->SetValue(kInt, 0, 1);  // the last change named another parameter
  struct Case {
    INode* node;
    ParamID id;
  };
  // The order alternates between the table and the single value. The expected ID thus differs from
  // the one named before in each case, and a stale ID would be caught.
  for (const Case& c : {Case{nodes[3], kNodeTab}, Case{nodes[0], kNode}, Case{nodes[2], kNodeTab}}) {
    owner.heard.clear();
    c.node->SetObjOffsetPos(Point3(1, 2, 3));
    // The block passes the node's message on once, with itself as the target and the part
    // unchanged, and names the parameter that holds the node.
    ASSERT_EQ(owner.heard.size(), 1u) << NodeText(c.node);
    EXPECT_EQ(owner.heard[0].message, REFMSG_CHANGE);
    EXPECT_EQ(owner.heard[0].target, block.get()) << "passed on by the block";
    EXPECT_EQ(owner.heard[0].part, PART_GEOM);
    EXPECT_EQ(owner.heard[0].lastID, c.id) << NodeText(c.node);
  }
  owner.heard.clear();
  nodes[1]->SetObjOffsetPos(Point3(1, 2, 3));  // not referenced
  EXPECT_TRUE(owner.heard.empty());
}

TEST_F(ParamBlockTest, CloneCopiesValuesKeysAndNodeReferences) {
  block->SetValue(kInt, 0, 42);
  block->SetValue(kBool, 0, 2);
  block->SetValue(kPoint, 0, Point3(-1, 0.5f, 9));
  block->SetKey(kFloat, 0, 1.0f);
  block->SetKey(kFloat, 480, 3.0f);
  block->SetValue(kNode, 0, nodes[3]);
  const float fs[] = {4, 5};
  block->Append(kFloatTab, 2, fs);
  block->SetKey(kFloatTab, 160, 7.0f, 1);
  const int is[] = {8, 9, 10};
  block->Append(kIntTab, 3, is);
  block->Append(kBoolTab, 2, static_cast<const int*>(nullptr));
  INode* const ns[] = {nodes[0], nullptr, nodes[0]};
  block->Append(kNodeTab, 3, ns);

  // The clone belongs to the caller, so it is kept in a smart pointer that deletes it in the
  // middle of the test.
  std::unique_ptr<ReferenceTarget> copyOwner(CloneRefHierarchy(block.get()));
  auto* copy = dynamic_cast<IParamBlock2*>(copyOwner.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, block.get());
  const std::string original = Dump(*block);
  // Dump counts the given block among each node's dependents, so equal texts also show that the
  // clone registered its own references and did not just copy pointers.
  EXPECT_EQ(Dump(*copy), original);
  EXPECT_EQ(copy->GetINode(kNodeTab, 0, 2), nodes[0]);
  // Time 240 is halfway between the copied keys, 1 at 0 and 3 at 480, so the value is 2.
  EXPECT_FLOAT_EQ(copy->GetFloat(kFloat, 240), 2.0f);

  // Independent afterwards, also in their keys.
  copy->SetKey(kFloatTab, 160, -7.0f, 1);
  copy->SetValue(kIntTab, 0, 0, 0);
  EXPECT_EQ(Dump(*block), original);

  // A node deleted clears both.
  INode* n0 = nodes[0];
  // Kept by pointer, because removing the first entry from the list shifts the indexes.
  INode* n3 = nodes[3];
  nodeNames.erase(n0);
  nodes.erase(nodes.begin());
  scene.DeleteNode(n0);
  EXPECT_EQ(copy->GetINode(kNodeTab, 0, 0), nullptr);
  EXPECT_EQ(copy->GetINode(kNodeTab, 0, 2), nullptr);
  EXPECT_EQ(block->GetINode(kNodeTab, 0, 0), nullptr);
  EXPECT_EQ(copy->GetINode(kNode), n3);

  copyOwner.reset();
  EXPECT_NE(Dump(*block).find("n3<-1"), std::string::npos) << "the deleted clone lets go: " << Dump(*block);
}

TEST_F(ParamBlockTest, UndoAndRedoNotifyAndKeepTheBlockConsistent) {
  theHold.Begin();
  block->SetValue(kFloat, 0, 5.0f);
  const int is[] = {1, 2};
  block->Append(kIntTab, 2, is);
  theHold.Accept(L"edit");
  EXPECT_EQ(theHold.UndoNames(), (std::vector<WStr>{L"edit"}));
  ClearLogs();
  ASSERT_TRUE(theHold.Undo());
  EXPECT_EQ(block->GetFloat(kFloat), kFloatDef);
  EXPECT_EQ(block->Count(kIntTab), 0);
  // Undoing the step takes back two changes, so the dependents must hear of both parameters. Sets
  // are compared, so the order of the messages is left open.
  const std::vector<ParamID> ids = owner.ChangedIDs();
  EXPECT_EQ(std::set<ParamID>(ids.begin(), ids.end()), (std::set<ParamID>{kFloat, kIntTab}));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(block->GetFloat(kFloat), 5.0f);
  EXPECT_EQ(block->GetInt(kIntTab, 0, 1), 2);
  EXPECT_EQ(theHold.UndoNames(), (std::vector<WStr>{L"edit"})) << "replay recorded nothing";

  // A block deleted before its undo records run: they do nothing.
  accessor.block = nullptr;
  // The accessor's pointer is cleared first, since this frees the block it points to. The step
  // stays on the stack, and Undo and Redo must still succeed without touching the freed block.
  block.reset();
  ASSERT_TRUE(theHold.Undo());
  ASSERT_TRUE(theHold.Redo());
}

// ---------------------------------------------------------------------------------------------
// Undo and redo of random edits

class RandomEdits {
 public:
  // Keeps references to the block and the node list, so both must outlive it and a new block needs
  // a new object. A fixed seed repeats the same edits with the same standard library.
  RandomEdits(IParamBlock2& b, const std::vector<INode*>& nodes, uint32_t seed) : b_(b), nodes_(nodes), rng_(seed) {}

  // One random change; it may change nothing (and then records nothing).
  void Edit() {
    // Setting in a table and appending have two cases each, so each comes up twice as often as the
    // others and the tables stay busy.
    switch (Int(0, 11)) {
      case 0: b_.SetValue(kFloat, Time(), Float()); break;
      case 1: b_.SetKey(kFloat, Time(), Float()); break;
      case 2: b_.SetValue(kInt, 0, Int(-1000, 1000)); break;
      case 3: b_.SetValue(kBool, 0, Int(0, 2)); break;
      case 4: b_.SetValue(kPoint, 0, Point3(Float(), Float(), Float())); break;
      case 5: b_.SetValue(kNode, 0, Node()); break;
      case 6:
      case 7: SetInTable(); break;
      case 8:
      case 9: Append(); break;
      case 10: Delete(); break;
      case 11:
        // Half the time a table is resized to between 0 and 5 elements, which may shrink it, grow
        // it or leave it alone. Otherwise keys are deleted, from a table element where there is
        // one and else from the single float.
        if (Int(0, 1) == 0) b_.SetCount(Table(), Int(0, 5));
        else if (b_.Count(kFloatTab) > 0) b_.DeleteKeys(kFloatTab, Int(0, b_.Count(kFloatTab) - 1));
        else b_.DeleteKeys(kFloat);
        break;
    }
  }
  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  TimeValue Time() {
    // With just five times to choose from, edits often meet a key that is already there, so
    // replacing keys is covered as well as adding them.
    static constexpr TimeValue times[] = {-480, 0, 160, 320, 4800};
    return times[Int(0, 4)];
  }
  float Float() {
    // One draw in twenty is NaN and one is negative zero, the values that an ordinary comparison
    // would miss. The rest are multiples of 1/64 between -62.5 and 62.5, which a float holds
    // exactly.
    switch (Int(0, 19)) {
      case 0: return std::numeric_limits<float>::quiet_NaN();
      case 1: return -0.0f;
      default: return static_cast<float>(Int(-4000, 4000)) / 64.0f;
    }
  }
  INode* Node() {
    // The range has one number more than there are nodes, and that extra one stands for no node.
    // With four nodes, 4 gives null.
    const int k = Int(0, static_cast<int>(nodes_.size()));
    return k == static_cast<int>(nodes_.size()) ? nullptr : nodes_[static_cast<size_t>(k)];
  }
  ParamID Table() { return kTables[Int(0, 3)]; }
  void SetInTable() {
    const ParamID id = Table();
    const int n = b_.Count(id);
    // An empty table has no valid index, and using one would raise an error instead of making an
    // edit.
    if (n == 0) return;
    const int i = Int(0, n - 1);
    switch (id) {
      case kFloatTab:
        // One time in three a key is set outright. SetValue makes a key just where the element
        // already has some, so without this the table elements would seldom become animated.
        if (Int(0, 2) == 0) b_.SetKey(id, Time(), Float(), i);
        else b_.SetValue(id, Time(), Float(), i);
        break;
      case kIntTab: b_.SetValue(id, 0, Int(-50, 50), i); break;
      case kBoolTab: b_.SetValue(id, 0, Int(0, 2), i); break;
      case kNodeTab: b_.SetValue(id, 0, Node(), i); break;
    }
  }
  void Append() {
    const ParamID id = Table();
    const int num = Int(1, 3);
    // One append in four passes a null array, so that new elements take the defaults.
    const bool defaults = Int(0, 3) == 0;
    std::vector<float> fs;
    std::vector<int> is;
    std::vector<INode*> ns;
    for (int k = 0; k < num; ++k) {
      // All three arrays are filled, although the switch below uses just one of them, or none when
      // defaults are asked for.
      fs.push_back(Float());
      is.push_back(id == kBoolTab ? Int(0, 2) : Int(-50, 50));
      ns.push_back(Node());
    }
    switch (id) {
      case kFloatTab: b_.Append(id, num, defaults ? nullptr : fs.data()); break;
      case kIntTab:
      case kBoolTab: b_.Append(id, num, defaults ? nullptr : is.data()); break;
      case kNodeTab: b_.Append(id, num, defaults ? nullptr : ns.data()); break;
    }
  }
  void Delete() {
    const ParamID id = Table();
    const int n = b_.Count(id);
    if (n == 0) return;
    const int start = Int(0, n - 1);
    // The count is limited by the start, so the range stays inside the table. With five elements
    // and a start of 3, it is 1 or 2.
    b_.Delete(id, start, Int(1, n - start));
  }

  IParamBlock2& b_;
  const std::vector<INode*>& nodes_;
  std::mt19937 rng_;
};

TEST_F(ParamBlockTest, RandomEditsUndoToTheStartAndRedoToTheEnd) {
  for (uint32_t seed : {1u, 77u, 2024u, 90210u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Clears the steps of the previous seed before its block is replaced, so they cannot mix with
    // the counts of this round.
    theHold.Reset();
    block = std::make_unique<IParamBlock2>(&desc, &owner);
    owner.Watch(block.get());
    accessor.block = block.get();

    // A start that is not all defaults: keys, table elements, nodes. Not recorded.
    block->SetKey(kFloat, 0, 1.0f);
    block->SetKey(kFloat, 320, 2.0f);
    block->SetValue(kNode, 0, nodes[2]);
    const float fs[] = {1, 2, 3};
    block->Append(kFloatTab, 3, fs);
    block->SetKey(kFloatTab, 160, 9.0f, 1);
    const int is[] = {5, -5};
    block->Append(kIntTab, 2, is);
    block->SetCount(kBoolTab, 2);
    INode* const ns[] = {nodes[0], nullptr, nodes[1], nodes[0]};
    block->Append(kNodeTab, 4, ns);
    // The set-up ran without a hold and so left no step. The first state recorded below is
    // therefore as far back as Undo can go.
    ASSERT_TRUE(theHold.UndoNames().empty());

    RandomEdits edits(*block, nodes, seed);
    // The entry at index k is the block after k recorded steps, and index 0 is the start. Undo and
    // Redo below are checked against these texts.
    std::vector<std::string> states{Dump(*block)};
    for (int k = 0; k < 300; ++k) {
      theHold.Begin();
      const int ops = edits.Int(1, 3);
      for (int op = 0; op < ops; ++op) {
        // About one edit in five runs in a hold inside the outer one. The inner Accept must not
        // make a step of its own, or the number of steps would no longer match the number of
        // states.
        const bool nested = edits.Int(0, 4) == 0;
        if (nested) theHold.Begin();
        edits.Edit();
        if (nested) theHold.Accept(L"inner");
      }
      // Read just before the outer Accept. If the edits changed nothing, no step is added, and
      // then no state may be added either, or the later states would be off by one.
      const size_t before = Steps();
      theHold.Accept(WStr(L"step ") + WStr(std::to_wstring(k)));
      if (Steps() != before) states.push_back(Dump(*block));
    }
    const size_t steps = states.size() - 1;
    // The stack must have kept each recorded step, up to 300 of them. If it had dropped old ones,
    // undoing could not reach the start.
    ASSERT_EQ(Steps(), steps);
    ASSERT_GT(steps, 200u) << "most edits change something";

    // The counter is unsigned, so it is tested before it is lowered. The body sees steps - 1 down
    // to 0, the state expected after each Undo.
    for (size_t k = steps; k-- > 0;) {
      ASSERT_TRUE(theHold.Undo());
      ASSERT_EQ(Dump(*block), states[k]) << "after undoing to state " << k;
    }
    // With the start reached, a further Undo must answer false and leave the block as it is. The
    // same is asked of Redo at the other end.
    EXPECT_FALSE(theHold.Undo());
    EXPECT_EQ(Dump(*block), states.front());
    for (size_t k = 1; k <= steps; ++k) {
      ASSERT_TRUE(theHold.Redo());
      ASSERT_EQ(Dump(*block), states[k]) << "after redoing to state " << k;
    }
    EXPECT_FALSE(theHold.Redo());
    EXPECT_EQ(Dump(*block), states.back());
    EXPECT_EQ(theHold.UndoNames().size(), steps);
  }
}

}  // namespace
