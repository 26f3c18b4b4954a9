#include "morvu_3/insert_abs_after_negatives.h"

#include <cstdint>

#include "list/node_heap.h"

namespace morvu::i32 {

namespace {

std::int32_t AbsoluteValue(std::int32_t value) {
  // Wraps for -2147483648, which stays itself.
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}

// The elements from `current` on while the run has a block left, with no
// branch on the sign, which is as good as random: every element fills the
// block at the cursor with its absolute value and its link, is linked to it
// only when negative, and moves the cursor on by one block or none. Returns
// the first element not done.
PNode InsertFromRun(TNodeArena& arena, PNode current) {
  const TNodeArena::TRun run = arena.TakeRun();
  char* next = run.Next;
  while (current != nullptr && next != run.End) {
    const PNode following = current->Next;
    const std::int32_t value = current->Value;
    const auto block = static_cast<PNode>(static_cast<void*>(next));
    MORVU_UNPOISON(block, TNodeArena::kBlockSize);
    block->Value = AbsoluteValue(value);
    block->Next = following;
    // The cursor's step is arithmetic on the sign bit, so the compiler is
    // left one select and makes no branch of it.
    current->Next = value < 0 ? block : following;
    next += static_cast<std::size_t>(value >> 31) & TNodeArena::kBlockSize;
    current = following;
  }
  arena.ReturnRun(next);
  return current;
}

}  // namespace

void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  PNode current = Header->Next;
  TNodeArena* const arena = ActiveArena;
  while (current != nullptr) {
    if (arena != nullptr) {
      current = InsertFromRun(*arena, current);
      if (current == nullptr) break;
    }
    // At a slab's end, while released blocks wait, or from another resource:
    // a node is asked for only for a negative value, so a new slab is taken,
    // and an exhausted heap reported, at the same element as always.
    PNode following = current->Next;
    if (current->Value < 0) {
      PNode inserted = NewNode<TNode>();
      inserted->Value = AbsoluteValue(current->Value);
      inserted->Next = following;
      current->Next = inserted;
    }
    current = following;
  }
}

}  // namespace morvu::i32
