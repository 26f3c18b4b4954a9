#pragma once

#include "list/nodes/node.h"

namespace morvu::i32 {

// Links a new element holding the absolute value behind every negative element
// of a header-node list, in one walk; inserted elements are not visited. The
// absolute value of -2147483648 wraps to itself. A null Header is left alone.
void InsertAbsAfterNegatives(PNode& Header);

}  // namespace morvu::i32
