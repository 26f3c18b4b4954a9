#pragma once

#include "list/list_core.h"

namespace morvu::i32 {

// Links a new element holding the absolute value behind every negative element
// of a header-node list, in one walk; inserted elements are not visited. The
// absolute value of -2147483648 wraps to itself. A null Head is left alone.
void InsertAbsAfterNegatives(PNode& Head);

}  // namespace morvu::i32
