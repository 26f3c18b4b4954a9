/*
 * Skips the header and passes each later node to WriteElementOf until null.
 */
#include "morvu_3/print_values.h"

#include "list/runtime/std_output.h"

namespace morvu::i32 {

void PrintValues(PNode& Header) {
  for (PNode node = Header->Next; node != nullptr; node = node->Next) WriteElementOf(node);
}

}  // namespace morvu::i32
