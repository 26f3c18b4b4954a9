// The list of morvu_3, loaded from the integers of a text file.
#pragma once

#include "list/nodes/node.h"

namespace morvu::i32 {

inline constexpr char kInputFileName[] = "morvu_3_inp.txt";

// Points Header at a new header node followed by one element per number of the
// file "morvu_3_inp.txt" in the current directory. The file is opened read-only
// and read once, front to back, in large blocks.
void LoadFromFile(PNode& Header);

}  // namespace morvu::i32
