// The list of morvu_3, loaded from the integers of a text file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "list/list_core.h"

namespace morvu::i32 {

inline constexpr char kInputFileName[] = "morvu_3_inp.txt";

// Where the tokenizer stands between two blocks. It keeps no token text, only
// what the value needs, so a token of any length costs the same memory.
enum class TTokenState : std::uint8_t {
  Gap,        // between tokens
  Sign,       // "+" or "-" and nothing yet
  Zero,       // a lone "0", which may still become the prefix "0x"
  Decimal,    // decimal digits
  HexPrefix,  // a prefix and no digit yet
  Hex,        // hexadecimal digits
  Ended,      // the end mark was seen: nothing more is read
};

struct TLoader {
  PNode Tail;
  TTokenState State;
  bool Negative;
  // The magnitude so far; a token fails as soon as it leaves the 32-bit range,
  // so leading zeros cost nothing and the value never overflows.
  std::uint64_t Accumulated;
};

// Allocates the header node, points Head at it and makes it the tail.
void StartLoad(TLoader& loader, PNode& Head);

// Appends every number the bytes complete. Returns false once the end mark has
// been seen: the rest of the file must not be read. An invalid token raises
// EInOutError 106 at this call.
[[gnu::noinline]] bool FeedLoad(TLoader& loader, const char* data, std::size_t size);

// The physical end of the file: ends a token that runs up to it.
[[gnu::noinline]] void FinishLoad(TLoader& loader);

// The load over bytes already in memory.
void LoadFromBytes(PNode& Head, std::string_view bytes);

// Points Head at a new header node followed by one element per number of the
// file "morvu_3_inp.txt" in the current directory. The file is opened read-only
// and read once, front to back, in large blocks.
void LoadFromFile(PNode& Head);

}  // namespace morvu::i32
