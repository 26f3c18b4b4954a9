// morvu_3's input format: bytes in, list elements out. No file is touched
// here, so the same code serves the file loader, the tests and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "list/list_core.h"

namespace morvu::i32 {

// Where the tokenizer stands between two bytes.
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

// Allocates the header node, points Head at it and makes it the tail.
void StartLoad(TLoader& loader, PNode& Head);

// Appends every number the bytes complete. Returns false once the end mark has
// been seen: the rest of the input must not be read. An invalid token raises
// EInOutError 106 at this call.
[[gnu::noinline]] bool FeedLoad(TLoader& loader, const char* data, std::size_t size);

// The physical end of the input: ends a token that runs up to it.
[[gnu::noinline]] void FinishLoad(TLoader& loader);

// The whole load over bytes already in memory.
void LoadFromBytes(PNode& Head, std::string_view bytes);

}  // namespace morvu::i32
