// The list core of the range and removal programs: the random header-node
// list and the printer that writes such a list as one line.
#pragma once

#include "list/nodes/node.h"

namespace morvu::i8 {

inline constexpr int kRandomCount = 20;
inline constexpr int kRandomLowest = -50;
inline constexpr int kRandomHighest = 50;

// Reseeds from the clock, then points Header at a new header node followed by
// kRandomCount elements drawn uniformly from kRandomLowest..kRandomHighest.
// What Header held before is left alone.
void FillRandom(PNode& Header);

// Writes the elements after the header as one line.
void PrintList(PNode& Header);

}  // namespace morvu::i8
