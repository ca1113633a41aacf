// Tab<T>: the checked table. Good calls edit it in place; every bad index raises
// TabIndexError and leaves the table as it was.

#include "host/base/tab.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "tests/host/host_test_util.h"

using hosttest::RaisesTabIndexError;

namespace {

std::vector<int> Contents(const Tab<int>& t) { return std::vector<int>(t.begin(), t.end()); }

class TabTest : public ::testing::Test {
 protected:
  TabTest() {
    // Five records, so in the tests below index 4 is the last, 5 is Count and 6 is one beyond it.
    const int init[] = {10, 20, 30, 40, 50};
    tab.Append(5, init);
  }
  Tab<int> tab;
};

TEST_F(TabTest, AppendReturnsTheIndexOfTheFirstNewRecord) {
  // The result is the count before the call: 5 here, then 6 for the pair. Appending no records
  // still returns the count, 8.
  EXPECT_EQ(tab.Append(60), 5);
  const int more[] = {70, 80};
  EXPECT_EQ(tab.Append(2, more), 6);
  EXPECT_EQ(tab.Append(0, more), 8);  // nothing appended
  EXPECT_EQ(Contents(tab), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(TabTest, InsertBeforeTheIndex) {
  const int ins[] = {1, 2};
  struct Case {
    int at;
    std::vector<int> expected;
  };
  // Inserting at 5, the count, is allowed and adds at the end; the records from the index on move
  // up behind the new ones.
  for (const Case& c : {Case{0, {1, 2, 10, 20, 30, 40, 50}}, Case{2, {10, 20, 1, 2, 30, 40, 50}},
                        Case{5, {10, 20, 30, 40, 50, 1, 2}}}) {
    // Works on a copy, so the next case starts from the same five records.
    Tab<int> t = tab;
    EXPECT_EQ(t.Insert(c.at, 2, ins), c.at);
    EXPECT_EQ(Contents(t), c.expected) << "at " << c.at;
  }
}

TEST_F(TabTest, DeleteRanges) {
  struct Case {
    int start, n;
    std::vector<int> expected;
  };
  // A start equal to the count is accepted when nothing is deleted, as in 5, 0; the same start
  // with one record raises, as the table of bad indexes below shows.
  for (const Case& c : {Case{0, 1, {20, 30, 40, 50}}, Case{1, 3, {10, 50}}, Case{3, 2, {10, 20, 30}},
                        Case{0, 5, {}}, Case{2, 0, {10, 20, 30, 40, 50}}, Case{5, 0, {10, 20, 30, 40, 50}}}) {
    Tab<int> t = tab;
    t.Delete(c.start, c.n);
    EXPECT_EQ(Contents(t), c.expected) << c.start << ", " << c.n;
  }
}

TEST_F(TabTest, SetCountGrowsWithZeroedRecordsAndShrinksFromTheEnd) {
  tab.SetCount(7);
  EXPECT_EQ(Contents(tab), (std::vector<int>{10, 20, 30, 40, 50, 0, 0}));
  tab.SetCount(2);
  EXPECT_EQ(Contents(tab), (std::vector<int>{10, 20}));
  // A negative count empties the table and raises nothing.
  tab.SetCount(-3);
  EXPECT_EQ(tab.Count(), 0);
  EXPECT_TRUE(tab.empty());
  tab.Resize(100);  // capacity only
  EXPECT_EQ(tab.Count(), 0);
}

TEST(Tab, SortIsStable) {
  struct Rec {
    int key, order;
  };
  Tab<Rec> t;
  // The second number is the order of appending. Key 3 goes in as 0, 2 and 5, and has to come out
  // in that order.
  for (Rec r : {Rec{3, 0}, Rec{1, 1}, Rec{3, 2}, Rec{2, 3}, Rec{1, 4}, Rec{3, 5}}) t.Append(r);
  // Compares the key alone, so records with equal keys are ties and their order numbers show
  // whether the sort kept their sequence.
  t.Sort([](const Rec& a, const Rec& b) { return a.key < b.key; });
  std::vector<int> keys, orders;
  for (const Rec& r : t) {
    keys.push_back(r.key);
    orders.push_back(r.order);
  }
  EXPECT_EQ(keys, (std::vector<int>{1, 1, 2, 3, 3, 3}));
  EXPECT_EQ(orders, (std::vector<int>{1, 4, 3, 0, 2, 5}));
}

TEST(Tab, RecordsAreCopiedAsPlainValues) {
  int target = 7;
  struct Rec {
    int* p;
    int owned;
  };
  Tab<Rec> a;
  a.Append(Rec{&target, 1});
  Tab<Rec> b = a;
  EXPECT_EQ(b[0].p, a[0].p);  // the pointer is shared, not deep-copied
  // The records themselves are separate: a change in the copy must not reach the table it came
  // from.
  b[0].owned = 0;
  EXPECT_EQ(a[0].owned, 1);
}

TEST_F(TabTest, EveryBadIndexRaisesAndLeavesTheTableUnchanged) {
  const int src[] = {1, 2, 3};
  struct Case {
    const char* name;
    std::function<void(Tab<int>&)> call;
  };
  // The huge values aim at the range arithmetic. For Delete(1, 0x7fffffff) start plus count does
  // not fit in an int, and for Delete(-0x7fffffff, 0x7fffffff) the sum is 0, which a check of the
  // end alone would accept. Insert(-1, none) raises although there is nothing to insert, so a zero
  // count does not excuse a bad index.
  const Case cases[] = {
      {"[-1]", [](Tab<int>& t) { t[-1] = 0; }},
      {"[Count]", [](Tab<int>& t) { t[5] = 0; }},
      {"[huge]", [](Tab<int>& t) { t[1 << 30] = 0; }},
      {"const [-1]", [](Tab<int>& t) { static_cast<void>(static_cast<const Tab<int>&>(t)[-1]); }},
      {"const [Count]", [](Tab<int>& t) { static_cast<void>(static_cast<const Tab<int>&>(t)[5]); }},
      {"Addr(Count)", [](Tab<int>& t) { t.Addr(5); }},
      {"Addr(-1)", [](Tab<int>& t) { t.Addr(-1); }},
      {"Insert(-1)", [&](Tab<int>& t) { t.Insert(-1, 1, src); }},
      {"Insert(Count + 1)", [&](Tab<int>& t) { t.Insert(6, 1, src); }},
      {"Insert(-1, none)", [&](Tab<int>& t) { t.Insert(-1, 0, src); }},
      {"Delete(-1, 1)", [](Tab<int>& t) { t.Delete(-1, 1); }},
      {"Delete(Count, 1)", [](Tab<int>& t) { t.Delete(5, 1); }},
      {"Delete(3, 3): past the end", [](Tab<int>& t) { t.Delete(3, 3); }},
      {"Delete(0, Count + 1)", [](Tab<int>& t) { t.Delete(0, 6); }},
      {"Delete(1, huge)", [](Tab<int>& t) { t.Delete(1, 0x7fffffff); }},
      {"Delete(huge, 1)", [](Tab<int>& t) { t.Delete(0x7fffffff, 1); }},
      {"Delete(-huge, huge)", [](Tab<int>& t) { t.Delete(-0x7fffffff, 0x7fffffff); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tab<int> t = tab;
    // The second check reads the same copy after the error, so a call that moved or wrote records
    // before raising would fail it.
    EXPECT_TRUE(RaisesTabIndexError([&] { c.call(t); }));
    EXPECT_EQ(Contents(t), (std::vector<int>{10, 20, 30, 40, 50}));
  }

  // With no records, index 0 is already equal to the count and therefore bad.
  Tab<int> empty;
  EXPECT_TRUE(RaisesTabIndexError([&] { empty[0] = 1; }));
  EXPECT_TRUE(RaisesTabIndexError([&] { empty.Delete(0, 1); }));
  EXPECT_EQ(empty.Count(), 0);
}

TEST(Tab, IndexErrorIsAnOutOfRangeWithTheFixedMessage) {
  TabIndexError e;
  // Binding to the base shows that a handler for std::out_of_range catches this error too.
  const std::out_of_range& base = e;
  EXPECT_STREQ(base.what(), TabIndexError::kMessage);
}

}  // namespace
