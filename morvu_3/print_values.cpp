#include "morvu_3/print_values.h"

#include <cstddef>

#include "list/std_output.h"

namespace morvu::i32 {

void PrintValues(PNode& Header) {
  PNode node = Header->Next;
  while (node != nullptr) {
    // While the room holds another element, the elements go straight into it
    // with its end in a register: a store of a digit could be a store to
    // HeldRoom as far as the compiler knows, so WriteElement reloads it each
    // time. The element that would fill the room goes through WriteElement.
    char* next = HeldRoom.Next;
    if (HeldRoom.Limit - next > static_cast<std::ptrdiff_t>(kMaxElementChars)) {
      char* const stop = HeldRoom.Limit - kMaxElementChars;
      do {
        next = FormatElement(next, node->Value);
        node = node->Next;
      } while (node != nullptr && next < stop);
      HeldRoom.Next = next;
      continue;
    }
    WriteElement(node->Value);
    node = node->Next;
  }
}

}  // namespace morvu::i32
