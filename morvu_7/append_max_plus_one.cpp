/*
 * One walk finds both the largest value and the tail, then links a new node behind that tail.
 */
#include "morvu_7/append_max_plus_one.h"

#include <cstdint>

#include "list/nodes/node_heap.h"

namespace morvu::i32 {

void AppendMaxPlusOne(PNode& First) {
  if (First == nullptr) return;
  std::int32_t maximum = First->Value;
  PNode tail = First;
  // For 3, 7, 5 the walk ends with maximum 7 and tail at 5.
  for (PNode current = First->Next; current != nullptr; current = current->Next) {
    if (current->Value > maximum) maximum = current->Value;
    tail = current;
  }
  PNode node = NewNode<TNode>();
  tail->Next = node;
  // Unsigned, so the step past 2147483647 wraps instead of overflowing.
  node->Value = static_cast<std::int32_t>(static_cast<std::uint32_t>(maximum) + 1u);
  node->Next = nullptr;
}

}  // namespace morvu::i32
