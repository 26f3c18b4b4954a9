// The one allocator every list node comes from: one block per node, released
// one at a time. A block the heap cannot supply raises EOutOfMemory.
#pragma once

#include <cstddef>
#include <memory_resource>

#include "list/failure.h"

namespace morvu {

// Where node blocks come from. Tests put in a resource that fails on purpose.
std::pmr::memory_resource* NodeResource() noexcept;
std::pmr::memory_resource* SetNodeResource(std::pmr::memory_resource* resource) noexcept;

// Raises EOutOfMemory, at the address just after its call, when the heap is
// exhausted.
[[gnu::noinline]] void* AllocateNodeBlock(std::size_t size, std::size_t align);
void ReleaseNodeBlock(void* block, std::size_t size, std::size_t align) noexcept;

// Always inlined, so an exhausted heap is reported at the statement that asked.
template <class Node>
[[gnu::always_inline]] inline Node* NewNode() {
  return static_cast<Node*>(AllocateNodeBlock(sizeof(Node), alignof(Node)));
}

template <class Node>
inline void DisposeNode(Node* node) noexcept {
  ReleaseNodeBlock(node, sizeof(Node), alignof(Node));
}

}  // namespace morvu
