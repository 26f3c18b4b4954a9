#include "morvu_3/insert_abs_after_negatives.h"

#include <cstdint>

#include "list/node_heap.h"

namespace morvu::i32 {

void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  PNode current = Header->Next;
  while (current != nullptr) {
    // The link is read before the sign is tested, so the walk does not wait
    // on a mispredicted sign: about half the values are negative, at random.
    PNode following = current->Next;
    if (current->Value < 0) {
      PNode inserted = NewNode<TNode>();
      inserted->Value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(current->Value));
      inserted->Next = following;
      current->Next = inserted;
    }
    current = following;
  }
}

}  // namespace morvu::i32
