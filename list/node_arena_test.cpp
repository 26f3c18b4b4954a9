/*
 * Drives the arena through allocate and deallocate over an upstream that counts requests and
 * throws once its allowance is spent. The arena goes upstream only for a new slab or for a block
 * that does not fit, so the counters show what a series of requests cost and whether it was given
 * back. An upstream is declared before its arena, whose destructor still returns slabs to it.
 */
#include "list/node_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <set>
#include <vector>

namespace morvu {
namespace {

// Counts what reaches the upstream, and refuses once its allowance is spent.
class MeteredUpstream final : public std::pmr::memory_resource {
 public:
  explicit MeteredUpstream(int allowance) : allowance_(allowance) {}
  int allocations = 0;
  int releases = 0;

 private:
  void* do_allocate(std::size_t size, std::size_t align) override {
    // Tested before the count goes up, so a refused request leaves allocations at the allowance.
    if (allocations == allowance_) throw std::bad_alloc();
    ++allocations;
    return std::pmr::new_delete_resource()->allocate(size, align);
  }
  void do_deallocate(void* p, std::size_t size, std::size_t align) override {
    ++releases;
    std::pmr::new_delete_resource()->deallocate(p, size, align);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
  int allowance_;
};

// The first block of a slab holds the link to the slab before: 1048576 / 16 - 1 = 65535 are left
// to hand out.
constexpr std::size_t kBlocksPerSlab = TNodeArena::kSlabSize / TNodeArena::kBlockSize - 1;

TEST(TNodeArena, HandsOutDistinctAlignedBlocksFromFewSlabs) {
  MeteredUpstream upstream(100);
  {
    TNodeArena arena(&upstream);
    std::set<void*> seen;
    for (std::size_t i = 0; i < kBlocksPerSlab + 1; ++i) {
      void* block = arena.allocate(16, 8);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
      EXPECT_TRUE(seen.insert(block).second);
    }
    EXPECT_EQ(upstream.allocations, 2);  // one slab filled, the next begun
  }
  EXPECT_EQ(upstream.releases, 2);
}

TEST(TNodeArena, ReusesReleasedBlocksBeforeNewOnes) {
  MeteredUpstream upstream(1);
  TNodeArena arena(&upstream);
  void* a = arena.allocate(16, 8);
  void* b = arena.allocate(16, 8);
  arena.deallocate(a, 16, 8);
  arena.deallocate(b, 16, 8);
  // The free list is last in, first out, so b comes back before a.
  EXPECT_EQ(arena.allocate(16, 8), b);
  EXPECT_EQ(arena.allocate(16, 8), a);
}

TEST(TNodeArena, ExhaustedUpstreamThrowsAndLeavesTheArenaUsable) {
  MeteredUpstream upstream(1);
  TNodeArena arena(&upstream);
  std::vector<void*> blocks;
  for (std::size_t i = 0; i < kBlocksPerSlab; ++i) blocks.push_back(arena.allocate(16, 8));
  // Request 65536 finds the slab used up and the allowance of one already spent.
  EXPECT_THROW(static_cast<void>(arena.allocate(16, 8)), std::bad_alloc);
  arena.deallocate(blocks.back(), 16, 8);
  EXPECT_EQ(arena.allocate(16, 8), blocks.back());
}

TEST(TNodeArena, PassesOtherSizesToTheUpstream) {
  MeteredUpstream upstream(10);
  TNodeArena arena(&upstream);
  void* big = arena.allocate(64, 8);
  EXPECT_EQ(upstream.allocations, 1);
  arena.deallocate(big, 64, 8);
  EXPECT_EQ(upstream.releases, 1);
}

#if defined(MORVU_SANITIZED)
TEST(NodeArenaDeathTest, UseAfterReleaseIsCaught) {
  TNodeArena arena;
  auto* block = static_cast<volatile std::int32_t*>(arena.allocate(16, 8));
  arena.deallocate(const_cast<std::int32_t*>(block), 16, 8);
  // Bytes 8 to 11 lie within the 16 that Give poisoned.
  EXPECT_DEATH(block[2] = 1, "use-after-poison");
}
#endif

}  // namespace
}  // namespace morvu
