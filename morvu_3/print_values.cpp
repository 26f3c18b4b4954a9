#include "morvu_3/print_values.h"

#include "list/runtime/std_output.h"

namespace morvu::i32 {

void PrintValues(PNode& Header) {
  WriteElements(Header->Next);
}

}  // namespace morvu::i32
