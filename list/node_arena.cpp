#include "list/node_arena.h"

namespace morvu {

namespace {
bool Fits(std::size_t size, std::size_t align) {
  return size <= NodeArena::kBlockSize && NodeArena::kBlockSize % align == 0;
}
}  // namespace

NodeArena::~NodeArena() {
  while (slabs_ != nullptr) {
    void* slab = slabs_;
    ASAN_UNPOISON_MEMORY_REGION(slab, kSlabSize);
    slabs_ = *static_cast<void**>(slab);
    upstream_->deallocate(slab, kSlabSize, kBlockSize);
  }
}

void* NodeArena::do_allocate(std::size_t size, std::size_t align) {
  if (!Fits(size, align)) return upstream_->allocate(size, align);
  if (void* block = TryTake()) return block;
  // Throws std::bad_alloc when the upstream is exhausted; nothing has changed then.
  char* slab = static_cast<char*>(upstream_->allocate(kSlabSize, kBlockSize));
  *reinterpret_cast<void**>(slab) = slabs_;
  slabs_ = slab;
  next_ = slab + kBlockSize;
  end_ = slab + kSlabSize;
  // Blocks not yet handed out are off limits, so a stray access is caught.
  ASAN_POISON_MEMORY_REGION(next_, kSlabSize - kBlockSize);
  return TryTake();
}

void NodeArena::do_deallocate(void* block, std::size_t size, std::size_t align) {
  if (!Fits(size, align)) return upstream_->deallocate(block, size, align);
  Give(block);
}

}  // namespace morvu
