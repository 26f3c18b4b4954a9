// The one allocator every list node comes from: one block per node, released
// one at a time. A block the heap cannot supply raises EOutOfMemory.
#pragma once

#include <cstddef>

#include "list/failure.h"
#include "list/memory_resource.h"
#include "list/node_arena.h"

namespace morvu {

// Where node blocks come from, from now on; returns the resource before. Tests
// put in one that fails on purpose.
pmr::memory_resource* SetNodeResource(pmr::memory_resource* resource) noexcept;

// Raises EOutOfMemory, at the address just after its call, when the heap is
// exhausted.
[[gnu::noinline]] void* AllocateNodeBlock(std::size_t size, std::size_t align);
void ReleaseNodeBlock(void* block, std::size_t size, std::size_t align) noexcept;

// The resource when it is a TNodeArena, whose common cases are inline; else null.
extern TNodeArena* ActiveArena;

// Always inlined, so an exhausted heap is reported at the statement that asked
// (the checked-statement rule in list/failure.h).
template <class TNode>
[[gnu::always_inline]] inline TNode* NewNode() {
  static_assert(sizeof(TNode) <= TNodeArena::kBlockSize &&
                alignof(TNode) <= TNodeArena::kBlockSize);
  if (ActiveArena != nullptr) {
    if (void* block = ActiveArena->TryTake()) return static_cast<TNode*>(block);
  }
  return static_cast<TNode*>(AllocateNodeBlock(sizeof(TNode), alignof(TNode)));
}

template <class TNode>
inline void DisposeNode(TNode* node) noexcept {
  if (ActiveArena != nullptr) return ActiveArena->Give(node);
  ReleaseNodeBlock(node, sizeof(TNode), alignof(TNode));
}

}  // namespace morvu
