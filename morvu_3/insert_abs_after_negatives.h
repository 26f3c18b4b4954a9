#pragma once

#include <cstdint>

#include "list/nodes/node.h"

namespace morvu::i32 {

// Links a new element holding the absolute value behind every negative element
// of a header-node list, in one walk; inserted elements are not visited. The
// absolute value of -2147483648 wraps to itself. A null Header is left alone.
void InsertAbsAfterNegatives(PNode& Header);

inline std::int32_t AbsoluteValue(std::int32_t value) {
  // Wraps for -2147483648, which stays itself.
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(value));
}

}  // namespace morvu::i32
