/*
 * Filters the list in place, keeping previous on the last kept node.
 */
#include "morvu_9/remove_outside_range.h"

#include "list/nodes/node_heap.h"

namespace morvu::i8 {

void RemoveOutsideRange(PNode& Header) noexcept {
  PNode previous = Header;
  PNode current = Header->Next;
  while (current != nullptr) {
    if (current->Value < -kRangeLimit || current->Value > kRangeLimit) {
      previous->Next = current->Next;
      DisposeNode(current);
      // previous stays put, so neighbours such as 21 and -30 both go.
      current = previous->Next;
    } else {
      previous = current;
      current = current->Next;
    }
  }
}

}  // namespace morvu::i8
