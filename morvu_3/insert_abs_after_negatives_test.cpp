#include "morvu_3/insert_abs_after_negatives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "list/nodes/node_arena.h"
#include "list/nodes/node_heap.h"
#include "morvu_3/fast/fast_tier.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu::i32 {
namespace {

using test::TValues;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

using TInsertCase = test::TListCase<TValues>;
using InsertTable = test::TListTable<TValues>;

// The insertion by the plain walk, or by the fast tier.
void Insert(PNode& head, bool fast_tier) {
  if (fast_tier) {
    fast::InsertAbsAfterNegatives(head);
  } else {
    InsertAbsAfterNegatives(head);
  }
}

void ExpectInserted(const TInsertCase& c, bool fast_tier) {
  PNode Head = test::MakeHeaderList<TNode>(c.List);
  std::vector<PNode> former = test::ListNodes(Head->Next);
  Insert(Head, fast_tier);
  EXPECT_EQ(test::ListValues(Head->Next), c.Expected);
  EXPECT_TRUE(test::EndsInNull(Head->Next));
  // The former nodes stay, in order, each negative one followed by a new node.
  std::vector<PNode> nodes = test::ListNodes(Head->Next);
  std::size_t at = 0;
  for (PNode node : former) {
    ASSERT_LT(at, nodes.size());
    EXPECT_EQ(nodes[at], node);
    at += node->Value < 0 ? 2 : 1;
  }
  EXPECT_EQ(at, nodes.size());
}

// The plain walk alone, as on a learner's file, from the program's own heap.
TEST_P(InsertTable, PlainWalkPutsTheAbsoluteValueBehindEachNegativeAndKeepsEveryNode) {
  TNodeArena arena;
  test::TNodeHeapScope scope(&arena);
  ExpectInserted(GetParam(), false);
}

// From the node arena the fast tier carves the nodes from a run, with the
// cursor in a register and no branch on the sign: the same lists.
TEST_P(InsertTable, RunWalkFromTheNodeArenaDoesTheSame) {
  TNodeArena arena;
  test::TNodeHeapScope scope(&arena);
  ExpectInserted(GetParam(), true);
}

// From a heap other than the node arena the fast tier takes nothing and
// hands every element to the plain walk, whose NewNode asks that heap for
// each new node: one request per negative element, each new node its block.
TEST_P(InsertTable, FromAnyOtherHeapTheFastTierLeavesAllToThePlainWalk) {
  const TInsertCase& c = GetParam();
  test::TTestHeap list_heap;
  test::TNodeHeapScope outer(&list_heap);
  PNode Head = test::MakeHeaderList<TNode>(c.List);
  const std::vector<PNode> former = test::ListNodes(Head->Next);
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  fast::InsertAbsAfterNegatives(Head);
  EXPECT_EQ(test::ListValues(Head->Next), c.Expected);
  std::size_t negatives = 0;
  for (PNode node : former) {
    if (node->Value >= 0) continue;
    ++negatives;
    EXPECT_TRUE(heap.IsLive(node->Next)) << "the node behind " << node->Value;
  }
  EXPECT_EQ(static_cast<std::size_t>(heap.Attempts()), negatives);
}

const TInsertCase kInserts[] = {
    {{}, {}},
    {{3, -1, 0, -7}, {3, -1, 1, 0, -7, 7}},
    {{-1, -2}, {-1, 1, -2, 2}},
    {{1, 0, 2}, {1, 0, 2}},
    {{kMin}, {kMin, kMin}},
    {{kMin, -1, kMin}, {kMin, kMin, -1, 1, kMin, kMin}},
    {{-2147483647}, {-2147483647, 2147483647}},
    {{5, -5}, {5, -5, 5}},
};
INSTANTIATE_TEST_SUITE_P(Lists, InsertTable, testing::ValuesIn(kInserts),
                         test::ListCaseName<TValues>);

TEST(InsertAbsAfterNegatives, LeavesANullHeadAlone) {
  PNode Head = nullptr;
  InsertAbsAfterNegatives(Head);
  EXPECT_EQ(Head, nullptr);
}

TEST(InsertAbsAfterNegatives, NeverLooksAtTheHeader) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  PNode Head = test::MakeHeaderList<TNode>({4, 5}, -9);
  InsertAbsAfterNegatives(Head);
  EXPECT_EQ(test::ListValues(Head->Next), (TValues{4, 5}));
  EXPECT_EQ(Head->Value, -9);
}

// The Nth insertion fails, for every N: EOutOfMemory, the insertions before it
// made and the list whole.
TEST(InsertAbsAfterNegatives, ExhaustedHeapAtEveryAllocation) {
  const TValues before = {-1, 2, -3, kMin, 5};
  const std::vector<TValues> expected = {
      {-1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, 3, kMin, 5},
  };
  test::TTestHeap heap;
  test::TNodeHeapScope outer(&heap);
  PNode Header = nullptr;
  const int allocations = test::FailsAtEveryAllocation(
      [&] { Header = test::MakeHeaderList<TNode>(before); },
      [&] { InsertAbsAfterNegatives(Header); },
      [&](int n) {
        EXPECT_EQ(test::ListValues(Header->Next), expected[static_cast<std::size_t>(n - 1)]);
        EXPECT_TRUE(test::EndsInNull(Header->Next));
      });
  EXPECT_EQ(allocations, 3);  // one per negative element
}

// With two blocks left in the arena's only slab, the first two negative values
// take them and the third asks for a new slab, which the exhausted upstream
// refuses: the same element as one allocation per node would fail at. A value
// of 0 or more at the slab's end asks for nothing. So by both walks.
TEST(InsertAbsAfterNegatives, AtTheSlabsEndOnlyANegativeValueAsksForASlab) {
  struct TCase {
    TValues Before;
    TValues After;
    bool Exhausted;
  };
  const TCase cases[] = {
      {{-1, 2, -3, 4, -5, 6}, {-1, 1, 2, -3, 3, 4, -5, 6}, true},
      {{-1, -3, 4, 5, 6}, {-1, 1, -3, 3, 4, 5, 6}, false},
  };
  for (const auto& [c, fast_tier] : {std::pair{cases[0], false}, std::pair{cases[1], false},
                                     std::pair{cases[0], true}, std::pair{cases[1], true}}) {
    SCOPED_TRACE(fast_tier ? "run walk" : "plain walk");
    test::TTestHeap list_heap;
    test::TNodeHeapScope outer(&list_heap);
    PNode Head = test::MakeHeaderList<TNode>(c.Before);
    test::TTestHeap upstream(2);  // one slab only
    TNodeArena arena(&upstream);
    test::TNodeHeapScope inner(&arena);
    const std::size_t blocks = TNodeArena::kSlabSize / TNodeArena::kBlockSize - 1;
    for (std::size_t i = 0; i + 2 < blocks; ++i) static_cast<void>(NewNode<TNode>());
    if (c.Exhausted) {
      EXPECT_THROW(Insert(Head, fast_tier), EOutOfMemory);
    } else {
      Insert(Head, fast_tier);
    }
    EXPECT_EQ(upstream.Attempts(), c.Exhausted ? 2 : 1);
    EXPECT_EQ(test::ListValues(Head->Next), c.After);
    EXPECT_TRUE(test::EndsInNull(Head->Next));
  }
}

// Slabs with room to spare behind them, so that a walk past its run's end
// writes there, where the test sees it, and does not break the heap.
class TSlabsWithSlack final : public pmr::memory_resource {
 public:
  int Attempts() const { return Heap.Attempts(); }

 private:
  static constexpr std::size_t kSlack = 4096;
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    return Heap.allocate(bytes + kSlack, align);
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t align) override {
    Heap.deallocate(block, bytes + kSlack, align);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
  test::TTestHeap Heap;
};

// The run walk tests the run's room once per four elements: with 0 to 8
// blocks left in the slab, n negative values take them all, and only the
// ones past them ask for a new slab, one request, whatever n is.
TEST(InsertAbsAfterNegatives, TheRunWalkTakesExactlyTheBlocksLeftInTheSlab) {
  const std::size_t blocks = TNodeArena::kSlabSize / TNodeArena::kBlockSize - 1;
  for (std::size_t left = 0; left <= 8; ++left) {
    for (std::size_t n = 1; n <= 10; ++n) {
      SCOPED_TRACE(std::to_string(left) + " blocks left, " + std::to_string(n) + " negative");
      test::TTestHeap list_heap;
      test::TNodeHeapScope outer(&list_heap);
      const TValues before(n, -3);
      PNode Head = test::MakeHeaderList<TNode>(before);
      TSlabsWithSlack upstream;
      TNodeArena arena(&upstream);
      test::TNodeHeapScope inner(&arena);
      for (std::size_t i = 0; i + left < blocks; ++i) static_cast<void>(NewNode<TNode>());
      fast::InsertAbsAfterNegatives(Head);
      EXPECT_EQ(upstream.Attempts(), n > left ? 2 : 1);
      TValues after;
      for (std::size_t i = 0; i < n; ++i) after.insert(after.end(), {-3, 3});
      EXPECT_EQ(test::ListValues(Head->Next), after);
      EXPECT_TRUE(test::EndsInNull(Head->Next));
    }
  }
}

// Released blocks go first, one at a time, before the slab's fresh ones.
TEST(InsertAbsAfterNegatives, TakesReleasedBlocksFirst) {
  TNodeArena arena;
  test::TNodeHeapScope scope(&arena);
  PNode Head = test::MakeHeaderList<TNode>({-1, 2, -3, -4});
  PNode released = NewNode<TNode>();
  DisposeNode(released);
  fast::InsertAbsAfterNegatives(Head);
  EXPECT_EQ(test::ListValues(Head->Next), (TValues{-1, 1, 2, -3, 3, -4, 4}));
  EXPECT_EQ(Head->Next->Next, released);
  EXPECT_TRUE(test::EndsInNull(Head->Next));
}

}  // namespace
}  // namespace morvu::i32
