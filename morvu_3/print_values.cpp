#include "morvu_3/print_values.h"

namespace morvu::i32 {

void PrintValues(PNode& Head) {
  for (PNode node = Head->Next; node != nullptr; node = node->Next) WriteElement(node->Value);
}

}  // namespace morvu::i32
