// A memory resource for list nodes: blocks of up to 16 bytes are carved from
// large slabs with no per-block header and recycled through a free list.
#pragma once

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
