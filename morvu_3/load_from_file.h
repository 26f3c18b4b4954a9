// The list of morvu_3, loaded from the integers of a text file.
#pragma once

#include <string_view>

#include "list/nodes/node.h"
#include "list/platform/platform.h"

namespace morvu::i32 {

inline constexpr char kInputFileName[] = "morvu_3_inp.txt";

// Points Header at a new header node followed by one element per number of the
// file "morvu_3_inp.txt" in the current directory. The file is opened read-only
// and read once, front to back, in large blocks.
void LoadFromFile(PNode& Header);

// LoadFromFile's three checked statements on the file (the checked-statement
// rule in list/runtime/failure.h), which the fast tier's load makes too. The
// next block is empty at the file's end.
[[gnu::noinline]] TFile OpenInput();
[[gnu::noinline]] std::string_view ReadInput(TFile file);
[[gnu::noinline]] void CloseInput(TFile file);

}  // namespace morvu::i32
