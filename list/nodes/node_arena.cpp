#include "list/nodes/node_arena.h"

namespace morvu {

namespace {
bool Fits(std::size_t size, std::size_t align) {
  return size <= TNodeArena::kBlockSize && TNodeArena::kBlockSize % align == 0;
}
}  // namespace

TNodeArena::~TNodeArena() {
  while (Slabs != nullptr) {
    void* slab = Slabs;
    MORVU_UNPOISON(slab, kSlabSize);
    Slabs = *static_cast<void**>(slab);
    Upstream->deallocate(slab, kSlabSize, kBlockSize);
  }
}

void* TNodeArena::do_allocate(std::size_t size, std::size_t align) {
  if (!Fits(size, align)) return Upstream->allocate(size, align);
  if (void* block = TryTake()) return block;
  // Throws std::bad_alloc when the upstream is exhausted; nothing has changed then.
  char* slab = static_cast<char*>(Upstream->allocate(kSlabSize, kBlockSize));
  *reinterpret_cast<void**>(slab) = Slabs;
  Slabs = slab;
  NextBlock = slab + kBlockSize;
  SlabEnd = slab + kSlabSize;
  // Blocks not yet handed out are off limits, so a stray access is caught.
  MORVU_POISON(NextBlock, kSlabSize - kBlockSize);
  return TryTake();
}

void TNodeArena::do_deallocate(void* block, std::size_t size, std::size_t align) {
  if (!Fits(size, align)) return Upstream->deallocate(block, size, align);
  Give(block);
}

}  // namespace morvu
