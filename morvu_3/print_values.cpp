#include "morvu_3/print_values.h"

#include "list/std_output.h"

namespace morvu::i32 {

void PrintValues(PNode& Header) {
  for (PNode node = Header->Next; node != nullptr; node = node->Next) WriteElement(node->Value);
}

}  // namespace morvu::i32
