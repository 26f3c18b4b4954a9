#pragma once

#include "list/nodes/node.h"

namespace morvu::i8 {

// Unlinks and releases the negative element nearest the tail. A list with no
// negative element is left as it is.
void RemoveLastNegative(PNode& Header) noexcept;

}  // namespace morvu::i8
