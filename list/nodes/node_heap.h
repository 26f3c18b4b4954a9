// The one allocator every list node comes from: one block per node, released
// one at a time. A block the heap cannot supply raises EOutOfMemory.
#pragma once

#include <cstddef>

#include "list/nodes/memory_resource.h"
#include "list/nodes/node_arena.h"
#include "list/nodes/out_of_memory.h"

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
// (the checked-statement rule in list/runtime/failure.h).
template <class TNode>
[[gnu::always_inline]] inline TNode* NewNode() {
  static_assert(sizeof(TNode) <= TNodeArena::kBlockSize &&
                alignof(TNode) <= TNodeArena::kBlockSize);
  if (ActiveArena != nullptr) {
    if (void* block = ActiveArena->TryTake()) return static_cast<TNode*>(block);
  }
  return static_cast<TNode*>(AllocateNodeBlock(sizeof(TNode), alignof(TNode)));
}

// A run of consecutive fresh blocks, for a loop that carves nodes itself with
// its cursor in a register instead of asking NewNode for each. Only the node
// arena gives runs, and only while no released block waits (those go first),
// so a run may be empty; from any other resource there is none at all
// (Available). The loop may write the block at the cursor before it knows
// whether it takes it; Return gives the blocks from the cursor on back.
class TNodeRun {
 public:
  static constexpr std::size_t kBlockSize = TNodeArena::kBlockSize;

  [[nodiscard]] static bool Available() noexcept { return ActiveArena != nullptr; }
  // The rest of the arena's slab; call only while Available.
  [[nodiscard]] static TNodeRun Take() noexcept {
    const TNodeArena::TRun run = ActiveArena->TakeRun();
    return {run.Next, run.End};
  }

  [[nodiscard]] bool Empty() const noexcept { return Next == End; }
  [[nodiscard]] bool Holds(std::size_t blocks) const noexcept {
    return static_cast<std::size_t>(End - Next) >= blocks * kBlockSize;
  }
  // The block at the cursor, open for writing; the cursor stays.
  template <class TNode>
  [[nodiscard]] TNode* AtCursor() const noexcept {
    static_assert(sizeof(TNode) <= kBlockSize && alignof(TNode) <= kBlockSize);
    MORVU_UNPOISON(Next, kBlockSize);
    return static_cast<TNode*>(static_cast<void*>(Next));
  }
  // Takes the block at the cursor when `mask` is all ones and none when it is
  // 0: a step with no branch (docs/performance.md, "Why the fast ways branch
  // so little").
  void TakeWhere(std::size_t mask) noexcept { Next += mask & kBlockSize; }
  void TakeOne() noexcept { Next += kBlockSize; }
  // The blocks before the cursor stay taken, the rest go back to the arena.
  void Return() const noexcept { ActiveArena->ReturnRun(Next); }

 private:
  TNodeRun(char* next, char* end) noexcept : Next(next), End(end) {}
  char* Next;
  char* End;
};

template <class TNode>
inline void DisposeNode(TNode* node) noexcept {
  if (ActiveArena != nullptr) return ActiveArena->Give(node);
  ReleaseNodeBlock(node, sizeof(TNode), alignof(TNode));
}

}  // namespace morvu
