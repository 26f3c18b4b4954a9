/*
 * Splices new nodes into the list in place, moving no existing node.
 */
#include "morvu_3/insert_abs_after_negatives.h"

#include "list/nodes/node_heap.h"

namespace morvu::i32 {

void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  PNode current = Header->Next;
  while (current != nullptr) {
    // Saved before the splice, so an inserted -2147483648, still negative, is never visited.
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
