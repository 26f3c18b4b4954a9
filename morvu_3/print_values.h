#pragma once

#include "list/list_core.h"

namespace morvu::i32 {

// Writes the elements after the header, each with its blank as one output
// statement, and leaves the line open.
void PrintValues(PNode& Head);

}  // namespace morvu::i32
