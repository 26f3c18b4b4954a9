#include "morvu_3/insert_abs_after_negatives.h"

#include "list/nodes/node_heap.h"
#include "morvu_3/insert_from_run.h"

namespace morvu::i32 {

// The exercise's own walk, and the reference: behind every negative element a
// new one with its absolute value. From the node arena the elements that fit
// its current run go through InsertFromRun (insert_from_run.h) instead, which
// does the same with no branch on the sign; this walk takes the rest (at a
// slab's end, while released blocks wait, from any other resource), asking for
// a node only for a negative value, so a new slab is taken, and an exhausted
// heap reported, at the same element either way.
void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  PNode current = Header->Next;
  while (current != nullptr) {
    if (TNodeRun::Available()) {
      current = InsertFromRun(current);
      if (current == nullptr) break;
    }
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
