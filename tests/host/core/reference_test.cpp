// References and notification: messages run down the dependency graph, REF_STOP ends a
// branch, makers that go away mid-message are skipped, deleted targets and makers leave no
// dangling entry on either side, cycles are refused, and a hierarchy clones shared parts once.

#include "host/core/reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the items of one test heard, in order, as "maker<target:message".
struct Journal {
  std::vector<std::string> lines;
  std::map<const ReferenceTarget*, std::string> names;

  std::string NameOf(const ReferenceTarget* t) const {
    auto it = names.find(t);
    return it == names.end() ? std::string("?") : it->second;
  }
  std::vector<std::string> Sorted() const {
    std::vector<std::string> s = lines;
    std::sort(s.begin(), s.end());
    return s;
  }
};

std::string MessageName(RefMessage m) {
  switch (m) {
    case REFMSG_CHANGE: return "change";
    case REFMSG_TARGET_DELETED: return "deleted";
    default: return std::to_string(m);
  }
}

// A target that is also a maker with any number of reference slots. It answers messages
// with `answer`, records what it heard and can run a handler while it hears.
class Item : public ReferenceTarget {
 public:
  Item(std::string name, Journal* journal, std::vector<std::unique_ptr<Item>>* pool)
      : name_(std::move(name)), journal_(journal), pool_(pool) {
    journal_->names[this] = name_;
  }
  ~Item() override {
    DeleteAllRefs();
    journal_->names.erase(this);
  }

  const std::string& Name() const { return name_; }
  int NumRefs() override { return static_cast<int>(refs_.size()); }
  ReferenceTarget* GetReference(int i) override {
    return i >= 0 && i < NumRefs() ? refs_[static_cast<size_t>(i)] : nullptr;
  }

  RefResult NotifyRefChanged(const Interval&, ReferenceTarget* target, PartID& part, RefMessage message,
                             bool propagate) override {
    journal_->lines.push_back(name_ + "<" + journal_->NameOf(target) + ":" + MessageName(message));
    lastPart = part;
    lastPropagate = propagate;
    // Which of this maker's slots still held the target when the message came.
    heldWhenHeard.clear();
    for (int i = 0; i < NumRefs(); ++i)
      if (HeldReference(i) == target && GetReference(i) == target) heldWhenHeard.push_back(i);
    if (onNotify) onNotify(target, message);
    return answer;
  }

  // A copy with this item's references replaced by their clones.
  ReferenceTarget* Clone(RemapDir& remap) override {
    ++clones;
    pool_->push_back(std::make_unique<Item>(name_ + "'", journal_, pool_));
    Item* copy = pool_->back().get();
    for (int i = 0; i < NumRefs(); ++i)
      if (ReferenceTarget* t = refs_[static_cast<size_t>(i)]) copy->ReplaceReference(i, remap.CloneRef(t));
    BaseClone(this, copy, remap);
    return copy;
  }

  RefResult answer = REF_SUCCEED;
  std::function<void(ReferenceTarget*, RefMessage)> onNotify;
  PartID lastPart = 0;
  bool lastPropagate = false;
  std::vector<int> heldWhenHeard;
  int clones = 0;

 protected:
  void SetReference(int i, ReferenceTarget* target) override {
    if (i >= NumRefs()) refs_.resize(static_cast<size_t>(i) + 1, nullptr);
    refs_[static_cast<size_t>(i)] = target;
  }

 private:
  std::string name_;
  Journal* journal_;
  std::vector<std::unique_ptr<Item>>* pool_;
  std::vector<ReferenceTarget*> refs_;
};

class ReferenceTest : public ::testing::Test {
 protected:
  Item* Make(const std::string& name) {
    items_.push_back(std::make_unique<Item>(name, &journal, &items_));
    return items_.back().get();
  }
  // Deletes the item now; the fixture owns every item until then.
  void Destroy(Item* item) {
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
    ASSERT_NE(it, items_.end());
    std::unique_ptr<Item> doomed = std::move(*it);
    items_.erase(it);
    doomed.reset();
  }
  bool Alive(const Item* item) const {
    return std::any_of(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; });
  }
  static void Refer(Item* maker, int which, Item* target) {
    ASSERT_EQ(maker->ReplaceReference(which, target), REF_SUCCEED) << "reference " << which;
  }
  static bool IsDependent(const ReferenceTarget* target, const ReferenceMaker* maker) {
    for (int i = 0; i < target->NumDependents(); ++i)
      if (target->GetDependent(i) == maker) return true;
    return false;
  }

  Journal journal;  // outlives the items: they write to it while they go

 private:
  std::vector<std::unique_ptr<Item>> items_;
};

using Lines = std::vector<std::string>;

TEST_F(ReferenceTest, NotifyReachesDependentsAndPropagatesDownAChain) {
  // t <- a <- b, t <- c
  Item *t = Make("t"), *a = Make("a"), *b = Make("b"), *c = Make("c");
  Refer(a, 0, t);
  Refer(b, 0, a);
  Refer(c, 3, t);

  t->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE);
  EXPECT_EQ(journal.Sorted(), (Lines{"a<t:change", "b<a:change", "c<t:change"}));
  EXPECT_EQ(b->lastPart, PART_GEOM);
  EXPECT_TRUE(b->lastPropagate);

  journal.lines.clear();
  t->NotifyDependents(FOREVER, PART_TOPO, REFMSG_CHANGE, /*propagate=*/false);
  EXPECT_EQ(journal.Sorted(), (Lines{"a<t:change", "c<t:change"})) << "without propagation only direct dependents";
  EXPECT_FALSE(a->lastPropagate);
}

TEST_F(ReferenceTest, RefStopEndsOnlyThatBranch) {
  // t <- a(stop) <- a2;  t <- c <- c2 <- c3
  Item *t = Make("t"), *a = Make("a"), *a2 = Make("a2"), *c = Make("c"), *c2 = Make("c2"), *c3 = Make("c3");
  Refer(a, 0, t);
  Refer(a2, 0, a);
  Refer(c, 0, t);
  Refer(c2, 0, c);
  Refer(c3, 0, c2);
  a->answer = REF_STOP;

  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(journal.Sorted(), (Lines{"a<t:change", "c2<c:change", "c3<c2:change", "c<t:change"}));

  // A stop further down ends the message there and nowhere else.
  journal.lines.clear();
  a->answer = REF_SUCCEED;
  c2->answer = REF_STOP;
  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(journal.Sorted(), (Lines{"a2<a:change", "a<t:change", "c2<c:change", "c<t:change"}));
}

TEST_F(ReferenceTest, MakerDroppedDuringTheMessageIsNotCalledAfterwards) {
  // Whoever hears first drops the others' references (or deletes them): the others must not
  // be called, whatever order the dependents are walked in.
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "others deleted" : "others drop their reference");
    journal.lines.clear();
    Item* t = Make("t");
    std::vector<Item*> makers{Make("m1"), Make("m2"), Make("m3")};
    for (Item* m : makers) Refer(m, 0, t);
    Item* below = Make("below");  // a dependent of m3: a dropped m3 passes nothing on either
    Refer(below, 0, makers[2]);
    for (Item* m : makers) {
      m->onNotify = [&, m](ReferenceTarget*, RefMessage) {
        for (Item* other : makers) {
          if (other == m || !Alive(other)) continue;
          if (destroy) Destroy(other);
          else other->DeleteReference(0);
        }
      };
    }

    t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    long heard = std::count_if(journal.lines.begin(), journal.lines.end(),
                               [](const std::string& l) { return l.find("<t:change") != std::string::npos; });
    EXPECT_EQ(heard, 1) << ::testing::PrintToString(journal.lines);
    const bool m3Heard = std::find(journal.lines.begin(), journal.lines.end(), "m3<t:change") != journal.lines.end();
    const bool belowHeard =
        std::find(journal.lines.begin(), journal.lines.end(), "below<m3:change") != journal.lines.end();
    EXPECT_EQ(belowHeard, m3Heard);
    EXPECT_EQ(t->NumDependents(), 1);

    for (Item* m : makers)
      if (Alive(m)) Destroy(m);
    Destroy(below);
    Destroy(t);
  }
}

TEST_F(ReferenceTest, DestroyedTargetClearsEveryReferenceAfterTheMakerHeard) {
  Item *t = Make("t"), *u = Make("u"), *m1 = Make("m1"), *m2 = Make("m2");
  Refer(m1, 0, t);
  Refer(m2, 0, t);
  Refer(m2, 1, u);
  Refer(m2, 2, t);
  // Each time m2 hears of the deletion, at least one of its slots still holds t.
  int m2Heard = 0;
  bool m2AlwaysHeld = true;
  m2->onNotify = [&](ReferenceTarget*, RefMessage msg) {
    if (msg != REFMSG_TARGET_DELETED) return;
    ++m2Heard;
    m2AlwaysHeld = m2AlwaysHeld && !m2->heldWhenHeard.empty();
  };

  Destroy(t);
  EXPECT_NE(std::find(journal.lines.begin(), journal.lines.end(), "m1<t:deleted"), journal.lines.end())
      << ::testing::PrintToString(journal.lines);
  EXPECT_EQ(m1->heldWhenHeard, std::vector<int>{0}) << "the reference is cleared only after the maker heard";
  EXPECT_GE(m2Heard, 1);
  EXPECT_TRUE(m2AlwaysHeld);
  for (int which : {0, 2}) {
    EXPECT_EQ(m2->GetReference(which), nullptr) << which;
    EXPECT_EQ(m2->HeldReference(which), nullptr) << which;
  }
  EXPECT_EQ(m1->GetReference(0), nullptr);
  EXPECT_EQ(m1->HeldReference(0), nullptr);
  EXPECT_EQ(m2->GetReference(1), u) << "other references stay";
  EXPECT_EQ(u->NumDependents(), 1);

  Destroy(m2);
  EXPECT_EQ(u->NumDependents(), 0);
  journal.lines.clear();
  u->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_TRUE(journal.lines.empty());
}

TEST_F(ReferenceTest, MakerMayRepointItsReferenceWhenTheTargetGoes) {
  // Only the references to the deleted target are cleared: a maker that moves its reference
  // to a fallback while it hears of the deletion keeps the fallback.
  Item *t = Make("t"), *fallback = Make("fallback"), *m = Make("m");
  Refer(m, 0, t);
  m->onNotify = [&](ReferenceTarget*, RefMessage msg) {
    if (msg == REFMSG_TARGET_DELETED) {
      EXPECT_EQ(m->ReplaceReference(0, fallback), REF_SUCCEED);
    }
  };

  Destroy(t);
  EXPECT_EQ(m->GetReference(0), fallback);
  EXPECT_EQ(m->HeldReference(0), fallback);
  ASSERT_EQ(fallback->NumDependents(), 1);
  EXPECT_EQ(fallback->GetDependent(0), m);

  m->onNotify = nullptr;
  Destroy(m);
  EXPECT_EQ(fallback->NumDependents(), 0) << "a destroyed maker must not stay a dependent";
  fallback->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);  // must not reach the deleted maker
}

TEST_F(ReferenceTest, DestroyedMakerLeavesNoEntryInItsTargets) {
  // t, t2 <- a <- b: a refers to t twice and to t2; b refers to a.
  Item *t = Make("t"), *t2 = Make("t2"), *a = Make("a"), *b = Make("b");
  Refer(a, 0, t);
  Refer(a, 1, t2);
  Refer(a, 4, t);
  Refer(b, 0, a);
  EXPECT_EQ(t->NumDependents(), 2);

  Destroy(a);
  EXPECT_EQ(t->NumDependents(), 0);
  EXPECT_EQ(t2->NumDependents(), 0);
  EXPECT_EQ(b->GetReference(0), nullptr) << "a maker that is also a target clears references to it";
  EXPECT_EQ(journal.lines.back(), "b<a:deleted");

  journal.lines.clear();
  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  t2->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_TRUE(journal.lines.empty()) << ::testing::PrintToString(journal.lines);
}

TEST_F(ReferenceTest, ReplaceReferenceMovesTheMakerToTheNewTarget) {
  Item *t = Make("t"), *t2 = Make("t2"), *m = Make("m");
  Refer(m, 0, t);
  Refer(m, 0, t2);
  EXPECT_FALSE(IsDependent(t, m));
  EXPECT_TRUE(IsDependent(t2, m));
  EXPECT_EQ(m->GetReference(0), t2);

  t->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_TRUE(journal.lines.empty());

  EXPECT_EQ(m->DeleteReference(0), REF_SUCCEED);
  EXPECT_EQ(t2->NumDependents(), 0);
  EXPECT_EQ(m->GetReference(0), nullptr);
}

TEST_F(ReferenceTest, ReferenceThatWouldMakeACycleIsRefused) {
  // a -> b -> c, and c -> d
  Item *a = Make("a"), *b = Make("b"), *c = Make("c"), *d = Make("d");
  Refer(a, 0, b);
  Refer(b, 0, c);
  Refer(c, 1, d);

  EXPECT_EQ(c->ReplaceReference(0, a), REF_FAIL);
  EXPECT_EQ(c->ReplaceReference(1, a), REF_FAIL);
  EXPECT_EQ(c->ReplaceReference(2, c), REF_FAIL) << "a target cannot refer to itself";
  EXPECT_EQ(b->ReplaceReference(1, a), REF_FAIL);
  EXPECT_EQ(c->GetReference(1), d) << "a refused reference keeps the previous one";
  EXPECT_EQ(c->HeldReference(0), nullptr);
  EXPECT_EQ(a->NumDependents(), 0);
  EXPECT_EQ(c->NumDependents(), 1);

  // Two paths to the same target are no cycle.
  EXPECT_EQ(a->ReplaceReference(1, c), REF_SUCCEED);
  EXPECT_EQ(d->ReplaceReference(0, Make("e")), REF_SUCCEED);
  EXPECT_TRUE(a->DependsOn(d));
  EXPECT_FALSE(d->DependsOn(a));

  // Messages still reach everyone once per path, and end.
  d->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  EXPECT_EQ(journal.Sorted(), (Lines{"a<b:change", "a<c:change", "b<c:change", "c<d:change"}));
}

TEST_F(ReferenceTest, CloneRefHierarchyClonesASharedTargetOnce) {
  // root -> a -> s, root -> b -> s, root -> s
  Item *root = Make("root"), *a = Make("a"), *b = Make("b"), *s = Make("s"), *leaf = Make("leaf");
  Refer(root, 0, a);
  Refer(root, 1, b);
  Refer(root, 2, s);
  Refer(a, 0, s);
  Refer(b, 0, s);
  Refer(s, 0, leaf);

  auto* copy = dynamic_cast<Item*>(CloneRefHierarchy(root));
  ASSERT_NE(copy, nullptr);
  for (Item* it : {root, a, b, s, leaf}) EXPECT_EQ(it->clones, 1) << it->Name();

  auto* a2 = dynamic_cast<Item*>(copy->GetReference(0));
  auto* b2 = dynamic_cast<Item*>(copy->GetReference(1));
  auto* s2 = dynamic_cast<Item*>(copy->GetReference(2));
  ASSERT_TRUE(a2 && b2 && s2);
  EXPECT_EQ(a2->Name(), "a'");
  EXPECT_EQ(b2->Name(), "b'");
  EXPECT_EQ(s2->Name(), "s'");
  EXPECT_EQ(a2->GetReference(0), s2);
  EXPECT_EQ(b2->GetReference(0), s2);
  EXPECT_EQ(s2->NumDependents(), 3);
  auto* leaf2 = dynamic_cast<Item*>(s2->GetReference(0));
  ASSERT_NE(leaf2, nullptr);
  EXPECT_EQ(leaf2->Name(), "leaf'");

  // The originals are untouched and independent of the copies.
  EXPECT_EQ(s->NumDependents(), 3);
  EXPECT_EQ(root->GetReference(2), s);
  journal.lines.clear();
  leaf2->NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
  for (const std::string& line : journal.lines) EXPECT_NE(line.find('\''), std::string::npos) << line;
  EXPECT_FALSE(journal.lines.empty());

  // A remap answers with the clone it made.
  RemapDir remap;
  ReferenceTarget* first = remap.CloneRef(s);
  EXPECT_EQ(remap.CloneRef(s), first);
  EXPECT_EQ(remap.FindMapping(s), first);
  EXPECT_EQ(remap.FindMapping(a), nullptr);
  EXPECT_EQ(remap.CloneRef(nullptr), nullptr);
}

}  // namespace

namespace {

// Many makers referring to one target, most of them letting go again in an order unlike
// the one in which they came: the rest are still listed and told in the order they came,
// including a maker that holds two references and one that comes back.
TEST_F(ReferenceTest, DependentsThatStayKeepTheirOrderWhenManyLeave) {
  Item* t = Make("t");
  std::vector<Item*> makers;
  for (int i = 0; i < 100; ++i) {
    makers.push_back(Make("m" + std::to_string(i)));
    Refer(makers.back(), 0, t);
  }
  Refer(makers[10], 1, t);
  for (int i = 99; i >= 0; --i) {
    if (i % 10 != 0) {
      ASSERT_EQ(makers[static_cast<size_t>(i)]->DeleteReference(0), REF_SUCCEED);
    }
  }
  Destroy(makers[30]);
  Refer(makers[55], 0, t);  // back again, now the last to come

  const std::vector<std::string> expected{"m0", "m10", "m20", "m40", "m50", "m60", "m70", "m80", "m90", "m10", "m55"};
  ASSERT_EQ(t->NumDependents(), static_cast<int>(expected.size()));
  for (int i = 0; i < t->NumDependents(); ++i)
    EXPECT_EQ(static_cast<Item*>(t->GetDependent(i))->Name(), expected[static_cast<size_t>(i)]) << "dependent " << i;
  t->NotifyDependents(FOREVER, PART_GEOM, REFMSG_CHANGE, false);
  Lines heard;
  for (const std::string& name : expected) heard.push_back(name + "<t:change");
  EXPECT_EQ(journal.lines, heard);

  // Going away, the target clears what is left and nothing else.
  Destroy(t);
  for (Item* m : makers) {
    if (Alive(m)) {
      EXPECT_EQ(m->HeldReference(0), nullptr);
    }
  }
}

}  // namespace
