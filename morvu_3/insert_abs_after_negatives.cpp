#include "morvu_3/insert_abs_after_negatives.h"

#include "list/nodes/node_heap.h"
#include "morvu_3/fast/dispatch.h"

namespace morvu::i32 {

// The exercise's walk: behind every negative element a new one with its
// absolute value. Above a learner's input the fast tier first takes the
// elements whose new nodes fit the node arena's current run; this walk takes
// each one it leaves (at a slab's end, while released blocks wait, from any
// other resource), so a new slab is taken, and an exhausted heap reported,
// at the same element either way.
void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  PNode current = Header->Next;
  while (current != nullptr) {
    current = fast::InsertAbsAfterNegatives(current);
    if (current == nullptr) break;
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
