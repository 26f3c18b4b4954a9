// A memory resource for list nodes: blocks of two words (16 bytes on 64-bit
// machines, 8 on 32-bit ones) are carved from large slabs with no per-block
// header and recycled through a free list.
#pragma once

#include <cstddef>

#include "list/nodes/memory_resource.h"

// The sanitizer's header exists only where its runtime does; without it the
// poisoning is nothing.
#if defined(__SANITIZE_ADDRESS__)
#define MORVU_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVU_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef MORVU_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define MORVU_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define MORVU_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define MORVU_POISON(block, size) static_cast<void>(0)
#define MORVU_UNPOISON(block, size) static_cast<void>(0)
#endif

namespace morvu {

class TNodeArena final : public pmr::memory_resource {
 public:
  // A node is a value and a link, which pads to two words on every machine.
  static constexpr std::size_t kBlockSize = 2 * sizeof(void*);
  static constexpr std::size_t kSlabSize = std::size_t{1} << 20;

  explicit TNodeArena(pmr::memory_resource* upstream = pmr::new_delete_resource()) noexcept
      : Upstream(upstream) {}
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;
  ~TNodeArena() override;

  // The common cases, inline: a released block, or the next one of the slab.
  // Null when a new slab is needed; allocate() takes it from the upstream.
  void* TryTake() noexcept {
    if (void* block = FreeBlocks) {
      MORVU_UNPOISON(block, kBlockSize);
      FreeBlocks = *static_cast<void**>(block);
      return block;
    }
    if (NextBlock == SlabEnd) return nullptr;
    void* block = NextBlock;
    NextBlock += kBlockSize;
    MORVU_UNPOISON(block, kBlockSize);
    return block;
  }

  // The rest of the current slab, for code that carves blocks itself with the
  // cursor in a register: the blocks from Next to End, in order. Empty while
  // released blocks wait, since they go first. Until ReturnRun the caller may
  // write the block at its cursor before it knows whether it takes it; under
  // the address sanitizer it opens each block it writes (MORVU_UNPOISON).
  struct TRun {
    char* Next;
    char* End;
  };
  TRun TakeRun() const noexcept {
    if (FreeBlocks != nullptr) return {NextBlock, NextBlock};
    return {NextBlock, SlabEnd};
  }
  // The blocks before `next` are taken; those from `next` on stay in the slab,
  // the one at `next` off limits again.
  void ReturnRun(char* next) noexcept {
    NextBlock = next;
    if (next != SlabEnd) MORVU_POISON(next, kBlockSize);
  }

  void Give(void* block) noexcept {
    *static_cast<void**>(block) = FreeBlocks;
    FreeBlocks = block;
    // A released node is poisoned until it is handed out again: use after release is caught.
    MORVU_POISON(block, kBlockSize);
  }

 private:
  void* do_allocate(std::size_t size, std::size_t align) override;
  void do_deallocate(void* block, std::size_t size, std::size_t align) override;
  bool do_is_equal(const pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  pmr::memory_resource* Upstream;
  void* Slabs = nullptr;  // each slab begins with a link to the one before
  char* NextBlock = nullptr;
  char* SlabEnd = nullptr;
  void* FreeBlocks = nullptr;
};

}  // namespace morvu
