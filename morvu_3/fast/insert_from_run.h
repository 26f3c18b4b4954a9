// The insertion's fast walk, for the elements whose new nodes fit the node
// arena's current run. It branches on nothing but the list's end and the
// run's (why: docs/performance.md, "Why the fast ways branch so little").
#pragma once

#include <cstddef>
#include <cstdint>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "morvu_3/insert_abs_after_negatives.h"

namespace morvu::i32::fast {

// One element: it fills the block at the run's cursor with its absolute value
// and its link, is linked to it only when negative, and takes the block (moves
// the cursor on) only then. Returns the element after it. The run must hold a
// block.
[[gnu::always_inline]] inline PNode InsertOneFromRun(PNode current, TNodeRun& run) {
  const PNode following = current->Next;
  const std::int32_t value = current->Value;
  const auto block = run.AtCursor<TNode>();
  block->Value = AbsoluteValue(value);
  block->Next = following;
  // One select, which the compiler makes no branch of.
  current->Next = value < 0 ? block : following;
  // All ones for a negative value: its sign bit, spread. Only the bit of
  // kBlockSize (4, or 3 with 4-byte pointers) counts, so any shift of 27 or
  // more gives the same run.
  run.TakeWhere(static_cast<std::size_t>(value >> 31));
  return following;
}

// Every element from `current` on, while the run has a block for it. Four
// elements take at most four blocks, so the run's room is tested once per
// four while it holds that many; the list's end is tested at each. Returns
// the first element not done: null at the list's end, else the one the run
// had no block left for.
inline PNode InsertFromRun(PNode current) {
  TNodeRun run = TNodeRun::Take();
  while (current != nullptr && run.Holds(4)) {
    current = InsertOneFromRun(current, run);
    if (current == nullptr) break;
    current = InsertOneFromRun(current, run);
    if (current == nullptr) break;
    current = InsertOneFromRun(current, run);
    if (current == nullptr) break;
    current = InsertOneFromRun(current, run);
  }
  while (current != nullptr && !run.Empty()) current = InsertOneFromRun(current, run);
  run.Return();
  return current;
}

}  // namespace morvu::i32::fast
