// morvu_3's input format: bytes in, list elements out. No file is touched
// here, so the same code serves the file loader, the tests and the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/loader_chunks.h"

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

// The ways a block is read, each faster than the one before. The reference
// (loader_reference.h) reads any byte; the word way (loader_words.h) takes a
// short decimal token eight digits at a time; the chunk way
// (loader_chunks_sse2.cpp) takes every plain decimal token of 64 bytes at
// once. Each faster way takes only the tokens it reads whole and hands the
// rest down, so all give the same list: they exist because the input decides
// a token's length and sign at random, and the reference's branches on them
// go the wrong way about half the time.
enum class TLoadPath : std::uint8_t { Reference, Words, Chunks };

// The fastest way this machine has: chunks where it has SSE2 (kHasChunks in
// loader_chunks.h), else words.
inline constexpr TLoadPath kFastestLoadPath =
    loader::kHasChunks ? TLoadPath::Chunks : TLoadPath::Words;

// Test seam: FeedLoad reads with the ways up to `path` (at most the fastest
// the machine has) from its next block on. Returns the setting before.
TLoadPath SetLoadPath(TLoadPath path) noexcept;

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
