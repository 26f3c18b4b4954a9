#include "morvu_3/print_values.h"

#include "list/runtime/std_output.h"
#include "morvu_3/fast/dispatch.h"

namespace morvu::i32 {

// The exercise's printer: one output statement per element. Above a
// learner's input the fast tier writes them all first, straight into the held
// buffer, and leaves nothing.
void PrintValues(PNode& Header) {
  PNode node = fast::PrintValues(Header->Next);
  for (; node != nullptr; node = node->Next) WriteElementOf(node);
}

}  // namespace morvu::i32
