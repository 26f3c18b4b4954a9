#include "morvu_3/insert_abs_after_negatives.h"

#include <cstdint>

namespace morvu::i32 {

void InsertAbsAfterNegatives(PNode& Head) {
  if (Head == nullptr) return;
  PNode current = Head->Next;
  while (current != nullptr) {
    if (current->Value < 0) {
      PNode inserted = NewNode<TNode>();
      inserted->Value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(current->Value));
      inserted->Next = current->Next;
      current->Next = inserted;
      current = inserted->Next;
    } else {
      current = current->Next;
    }
  }
}

}  // namespace morvu::i32
