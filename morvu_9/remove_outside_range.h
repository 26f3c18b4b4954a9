#pragma once

#include "list/list_core.h"

namespace morvu::i8 {

inline constexpr int kRangeLimit = 20;

// Unlinks and releases every element whose absolute value exceeds kRangeLimit.
void RemoveOutsideRange(PNode& Head) noexcept;

}  // namespace morvu::i8
