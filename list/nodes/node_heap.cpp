#include "list/nodes/node_heap.h"

#include <new>

#include "list/platform/code_address.h"

namespace morvu {

namespace {
// Never destroyed: the nodes of the last list live until the process ends.
TNodeArena* MakeDefaultArena() noexcept {
  alignas(TNodeArena) static unsigned char storage[sizeof(TNodeArena)];
  return new (storage) TNodeArena();
}

TNodeArena* const default_arena = MakeDefaultArena();
pmr::memory_resource* node_resource = default_arena;
}  // namespace

TNodeArena* ActiveArena = default_arena;

pmr::memory_resource* SetNodeResource(pmr::memory_resource* resource) noexcept {
  pmr::memory_resource* previous = node_resource;
  node_resource = resource;
  ActiveArena = dynamic_cast<TNodeArena*>(resource);
  return previous;
}

void* AllocateNodeBlock(std::size_t size, std::size_t align) {
  void* block = nullptr;
  try {
    block = node_resource->allocate(size, align);
  } catch (const std::bad_alloc&) {
  }
  if (block == nullptr) RaiseOutOfMemory(MORVU_CALLER_ADDRESS());
  return block;
}

// The exception is small and holds no heap memory; when malloc is exhausted the
// C++ runtime takes it from the emergency pool it reserves at start-up.
void RaiseOutOfMemory(const void* address) {
  throw EOutOfMemory(address);
}

void ReleaseNodeBlock(void* block, std::size_t size, std::size_t align) noexcept {
  node_resource->deallocate(block, size, align);
}

}  // namespace morvu
