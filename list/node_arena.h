// A memory resource for list nodes: blocks of up to 16 bytes are carved from
// large slabs with no per-block header and recycled through a free list.
#pragma once

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <memory_resource>

namespace morvu {

class NodeArena final : public std::pmr::memory_resource {
 public:
  static constexpr std::size_t kBlockSize = 16;
  static constexpr std::size_t kSlabSize = std::size_t{1} << 20;

  explicit NodeArena(std::pmr::memory_resource* upstream = std::pmr::new_delete_resource()) noexcept
      : upstream_(upstream) {}
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() override;

  // The common cases, inline: a released block, or the next one of the slab.
  // Null when a new slab is needed; allocate() takes it from the upstream.
  void* TryTake() noexcept {
    if (void* block = free_) {
      ASAN_UNPOISON_MEMORY_REGION(block, kBlockSize);
      free_ = *static_cast<void**>(block);
      return block;
    }
    if (next_ == end_) return nullptr;
    void* block = next_;
    next_ += kBlockSize;
    ASAN_UNPOISON_MEMORY_REGION(block, kBlockSize);
    return block;
  }

  void Give(void* block) noexcept {
    *static_cast<void**>(block) = free_;
    free_ = block;
    // A released node is poisoned until it is handed out again: use after release is caught.
    ASAN_POISON_MEMORY_REGION(block, kBlockSize);
  }

 private:
  void* do_allocate(std::size_t size, std::size_t align) override;
  void do_deallocate(void* block, std::size_t size, std::size_t align) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }

  std::pmr::memory_resource* upstream_;
  void* slabs_ = nullptr;  // each slab begins with a link to the one before
  char* next_ = nullptr;
  char* end_ = nullptr;
  void* free_ = nullptr;
};

}  // namespace morvu
