#pragma once

#include "list/nodes/node.h"

namespace morvu::i32 {

// Whether every pair of neighbouring elements differs by the same step. The
// differences are exact, not wrapped at 32 bits, so values that only look
// evenly spaced after wrapping do not count. Lists of fewer than three
// elements, the empty one included, have nothing to disagree and are TRUE.
// Stops at the first difference that does not match.
bool IsProgression(PNode& First) noexcept;

}  // namespace morvu::i32
