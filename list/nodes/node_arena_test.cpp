/*
 * Checks the arena, and the runs carved from it, over a test heap that records requests and
 * releases. The arena tests call allocate and deallocate directly; the run tests install the arena
 * as the node resource through a scope, so that NewNode, DisposeNode and TNodeRun share one slab
 * and free list. A scope is declared after the resource it installs and so ends first.
 */
#include "list/nodes/node_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu {
namespace {

using test::TTestHeap;

constexpr std::size_t kBlock = TNodeArena::kBlockSize;
constexpr std::size_t kAlign = alignof(void*);
// One block of each slab goes to the link to the slab before: with 16-byte blocks, 1048576 / 16 -
// 1 = 65535 remain.
constexpr std::size_t kBlocksPerSlab = TNodeArena::kSlabSize / kBlock - 1;

TEST(TNodeArena, HandsOutDistinctAlignedBlocksFromFewSlabs) {
  TTestHeap upstream;
  {
    TNodeArena arena(&upstream);
    std::set<void*> seen;
    for (std::size_t i = 0; i < kBlocksPerSlab + 1; ++i) {
      void* block = arena.allocate(kBlock, kAlign);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kBlock, 0u);
      EXPECT_TRUE(seen.insert(block).second);
    }
    EXPECT_EQ(upstream.Attempts(), 2);  // one slab filled, the next begun
  }
  EXPECT_EQ(upstream.Released().size(), 2u);
}

TEST(TNodeArena, ReusesReleasedBlocksBeforeNewOnes) {
  TTestHeap upstream(2);  // one slab only
  TNodeArena arena(&upstream);
  void* a = arena.allocate(kBlock, kAlign);
  void* b = arena.allocate(kBlock, kAlign);
  arena.deallocate(a, kBlock, kAlign);
  arena.deallocate(b, kBlock, kAlign);
  EXPECT_EQ(arena.allocate(kBlock, kAlign), b);
  EXPECT_EQ(arena.allocate(kBlock, kAlign), a);
}

TEST(TNodeArena, ExhaustedUpstreamThrowsAndLeavesTheArenaUsable) {
  TTestHeap upstream(2);  // one slab only
  TNodeArena arena(&upstream);
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kBlocksPerSlab; ++i) blocks.push_back(arena.allocate(kBlock, kAlign));
  // The slab has no block left and the heap refuses its second request; the block released next
  // comes back through the free list, which needs no slab.
  EXPECT_THROW(static_cast<void>(arena.allocate(kBlock, kAlign)), std::bad_alloc);
  arena.deallocate(blocks.back(), kBlock, kAlign);
  EXPECT_EQ(arena.allocate(kBlock, kAlign), blocks.back());
}

// A run is the slab's fresh blocks in order. The blocks before the cursor
// stay taken when it is returned, and the next node the heap hands out is the
// one at the cursor, then the one after it: none is skipped, none given twice.
TEST(TNodeRun, ReturnedAtItsCursorTheNextNodeIsTheBlockThere) {
  using TNode = TNodeOf<std::int32_t>;
  TTestHeap upstream;
  TNodeArena arena(&upstream);
  test::TNodeHeapScope scope(&arena);
  // Brings in the slab: an arena without one has no fresh blocks to offer a run.
  auto* const first = NewNode<TNode>();
  TNodeRun run = TNodeRun::Take();
  ASSERT_TRUE(run.Holds(3));
  auto* const at = run.AtCursor<TNode>();
  EXPECT_EQ(reinterpret_cast<char*>(at), reinterpret_cast<char*>(first) + kBlock);
  run.TakeOne();
  run.TakeWhere(0);  // none
  EXPECT_EQ(run.AtCursor<TNode>(), at + 1);
  // The argument acts as a mask, not a count: all bits set moves the cursor on by a single block.
  run.TakeWhere(~std::size_t{0});  // one
  auto* const next = run.AtCursor<TNode>();
  EXPECT_EQ(next, at + 2);
  run.Return();
  EXPECT_EQ(NewNode<TNode>(), next);
  EXPECT_EQ(NewNode<TNode>(), next + 1);
  EXPECT_EQ(upstream.Attempts(), 1);
}

TEST(TNodeRun, NoneWhileReleasedBlocksWaitNorFromAnotherResource) {
  using TNode = TNodeOf<std::int32_t>;
  TTestHeap upstream;
  {
    TNodeArena arena(&upstream);
    test::TNodeHeapScope scope(&arena);
    auto* const released = NewNode<TNode>();
    DisposeNode(released);
    // Available even though the run will be empty: it depends on the resource being an arena, not
    // on fresh blocks being on offer.
    ASSERT_TRUE(TNodeRun::Available());
    TNodeRun run = TNodeRun::Take();
    EXPECT_TRUE(run.Empty());
    run.Return();
    EXPECT_EQ(NewNode<TNode>(), released);
  }
  test::TNodeHeapScope scope(&upstream);
  EXPECT_FALSE(TNodeRun::Available());
}

TEST(TNodeArena, PassesOtherSizesToTheUpstream) {
  TTestHeap upstream;
  TNodeArena arena(&upstream);
  void* big = arena.allocate(4 * kBlock, kAlign);
  // Four blocks' worth fails the size check, so the single attempt is the request itself, not a
  // slab.
  EXPECT_EQ(upstream.Attempts(), 1);
  arena.deallocate(big, 4 * kBlock, kAlign);
  EXPECT_EQ(upstream.Released().size(), 1u);
}

#if defined(MORVU_SANITIZED)
TEST(NodeArenaDeathTest, UseAfterReleaseIsCaught) {
  TNodeArena arena;
  auto* block = static_cast<volatile std::int32_t*>(arena.allocate(kBlock, kAlign));
  arena.deallocate(const_cast<std::int32_t*>(block), kBlock, kAlign);
  // The second four bytes lie inside the block whether it is 8 or 16 bytes long.
  EXPECT_DEATH(block[1] = 1, "use-after-poison");
}
#endif

}  // namespace
}  // namespace morvu
