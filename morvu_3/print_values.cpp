#include "morvu_3/print_values.h"

#include "list/runtime/std_output.h"
#include "morvu_3/fast/dispatch.h"

namespace morvu::i32 {

// The exercise's printer: one output statement per element. Above a
// learner's input the fast tier first writes what fits straight into the held
// buffer, and leaves the element that would fill it to this statement.
void PrintValues(PNode& Header) {
  for (PNode node = fast::PrintValues(Header->Next); node != nullptr;
       node = fast::PrintValues(node->Next)) {
    WriteElementOf(node);
  }
}

}  // namespace morvu::i32
