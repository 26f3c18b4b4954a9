#pragma once

#include "list/list_core.h"

namespace morvu::i8 {

// Unlinks and releases every element whose absolute value exceeds 20.
void RemoveOutsideRange(PNode& Head) noexcept;

}  // namespace morvu::i8
