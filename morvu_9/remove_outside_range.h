#pragma once

#include "list/nodes/node.h"

namespace morvu::i8 {

inline constexpr int kRangeLimit = 20;

// Unlinks and releases every element whose absolute value exceeds kRangeLimit.
void RemoveOutsideRange(PNode& Header) noexcept;

}  // namespace morvu::i8
