// morvu_3's input format: bytes in, list elements out. No file is touched
// here, so the same code serves the file loader, the tests and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "list/node.h"

namespace morvu::i32 {

// Where the loader stands between two bytes.
enum class TTokenState : std::uint8_t {
  Gap,        // between tokens
  Sign,       // "+" or "-" and nothing yet
  Zero,       // a lone "0", which may still become the prefix "0x"
  Decimal,    // decimal digits
  HexPrefix,  // a prefix and no digit yet
  Hex,        // hexadecimal digits
  Ended,      // the end mark was seen: nothing more is read
};

// The token under way. It keeps no token text, only what the value needs, so
// a token of any length costs the same memory.
struct TToken {
  TTokenState State;
  bool Negative;
  // The magnitude so far; a token fails as soon as it leaves the 32-bit range,
  // so leading zeros cost nothing and the value never overflows.
  std::uint64_t Magnitude;
};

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

// The whole load over bytes already in memory, fed in blocks of the sizes
// `pieces` gives in turn (each at least 1), or all at once when it is empty:
// the list is the same however the bytes are cut.
void LoadFromBytes(PNode& Header, std::string_view bytes, std::span<const std::size_t> pieces = {});

}  // namespace morvu::i32
