#include "morvu_9/remove_outside_range.h"

namespace morvu::i8 {

void RemoveOutsideRange(PNode& Head) noexcept {
  PNode previous = Head;
  PNode current = Head->Next;
  while (current != nullptr) {
    if (current->Value < -kRangeLimit || current->Value > kRangeLimit) {
      previous->Next = current->Next;
      DisposeNode(current);
      current = previous->Next;
    } else {
      previous = current;
      current = current->Next;
    }
  }
}

}  // namespace morvu::i8
