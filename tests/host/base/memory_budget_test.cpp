#include "host/base/memory_budget.h"

#include <gtest/gtest.h>

#include <utility>

// Reservations count against the limit while they live; a refused one takes nothing.
TEST(MemoryBudget, ReservationsCountWhileTheyLive) {
  MemoryBudget budget(100);
  MemoryReservation a, b;
  EXPECT_TRUE(budget.Reserve(60, a));
  EXPECT_EQ(budget.Available(), 40u);
  EXPECT_FALSE(budget.Reserve(41, b));
  EXPECT_EQ(b.Bytes(), 0u);
  EXPECT_EQ(budget.Reserved(), 60u);
  {
    MemoryReservation moved = std::move(a);
    EXPECT_EQ(a.Bytes(), 0u);
    EXPECT_EQ(budget.Reserved(), 60u);
    EXPECT_TRUE(budget.Reserve(40, b));
    EXPECT_EQ(budget.Available(), 0u);
  }
  EXPECT_EQ(budget.Reserved(), 40u);
  budget.SetLimit(10);  // a lower limit refuses new requests and keeps what is held
  EXPECT_EQ(budget.Available(), 0u);
  EXPECT_FALSE(budget.Reserve(1, a));
  b.Release();
  EXPECT_EQ(budget.Reserved(), 0u);
  EXPECT_TRUE(budget.Reserve(10, a));
}

TEST(MemoryBudget, TheDefaultIsAtMostHalfThePhysicalMemory) {
  const uint64_t physical = PhysicalMemoryBytes();
  ASSERT_GT(physical, 0u);
  EXPECT_LE(DefaultMemoryLimit(), physical / 2);
  EXPECT_GT(DefaultMemoryLimit(), 0u);
}
