#include "morvu_3/print_values.h"

namespace morvu::i32 {

void PrintValues(PNode& Head) {
  PNode node = Head->Next;
  while (node != nullptr) {
    // While the held buffer has room for a whole element, each element's
    // statement is complete once its bytes are there, so format straight in,
    // with the buffer's end in registers. Reading the link before formatting
    // lets the walk run ahead of the stores, which could alias it.
    char* next = HeldRoom.Next;
    char* const limit = HeldRoom.Limit;
    while (node != nullptr && limit - next > static_cast<std::ptrdiff_t>(kMaxElementChars)) {
      PNode following = node->Next;
      next = FormatElement(next, node->Value);
      node = following;
    }
    HeldRoom.Next = next;
    if (node == nullptr) break;
    // The element that fills the buffer, or one for a device.
    WriteElement(node->Value);
    node = node->Next;
  }
}

}  // namespace morvu::i32
