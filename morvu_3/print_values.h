#pragma once

#include "list/nodes/node.h"

namespace morvu::i32 {

// Writes the elements after the header, each with its blank as one output
// statement, and leaves the line open.
void PrintValues(PNode& Header);

}  // namespace morvu::i32
