#include "morvu_10/remove_last_negative.h"

namespace morvu::i8 {

void RemoveLastNegative(PNode& Head) noexcept {
  PNode candidate = nullptr;
  PNode candidate_previous = nullptr;
  PNode previous = Head;
  for (PNode current = Head->Next; current != nullptr; current = current->Next) {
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
