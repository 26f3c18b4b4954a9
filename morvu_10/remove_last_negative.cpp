/*
 * Walks the list once, remembering the latest negative element and its predecessor, then unlinks
 * and disposes of that one.
 */
#include "morvu_10/remove_last_negative.h"

#include "list/nodes/node_heap.h"

namespace morvu::i8 {

void RemoveLastNegative(PNode& Header) noexcept {
  PNode candidate = nullptr;
  PNode candidate_previous = nullptr;
  // Header must point at a head node, whose own Value is not tested.
  PNode previous = Header;
  for (PNode current = Header->Next; current != nullptr; current = current->Next) {
    if (current->Value < 0) {
      candidate = current;
      candidate_previous = previous;
    }
    previous = current;
  }
  if (candidate == nullptr) return;
  candidate_previous->Next = candidate->Next;
  DisposeNode(candidate);
}

}  // namespace morvu::i8
