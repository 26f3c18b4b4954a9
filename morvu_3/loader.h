// morvu_3's input format: bytes in, list elements out. No file is touched
// here, so the same code serves the file loader, the tests and the fuzzer.
#pragma once

#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32 {

struct TLoader {
  PNode Tail;
  TToken Token;
};

// Allocates the header node, points Header at it and makes it the tail.
void StartLoad(TLoader& loader, PNode& Header);

// Appends every number the bytes of `block` complete; an empty block is the
// end of the input, which ends a token that runs up to it. Returns false when
// nothing more must be read: after the end of the input, or once the end mark
// has been seen. An invalid token raises EInOutError 106 at this call.
[[gnu::noinline]] bool FeedLoad(TLoader& loader, std::string_view block);

}  // namespace morvu::i32
