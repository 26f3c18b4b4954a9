#pragma once

#include "list/nodes/node.h"

namespace morvu::i32 {

// Appends, after the tail of a first-element list, a new element one greater
// than the largest value; the sum wraps at 32 bits. An empty list has no
// largest value and stays empty. An exhausted heap raises EOutOfMemory before
// anything is linked, so the list is then unchanged.
void AppendMaxPlusOne(PNode& First);

}  // namespace morvu::i32
