// The loader's 64-bytes-at-a-time path, where the machine has SSE2 (every
// amd64): whether the machine has it is said here and nowhere else, and
// fast/dispatch.h chooses it.
#pragma once

#include <cstddef>

#include "list/nodes/node.h"

#if defined(__SSE2__)
#define MORVU_LOADER_CHUNKS 1
#endif

namespace morvu::i32::loader {

#ifdef MORVU_LOADER_CHUNKS
inline constexpr bool kHasChunks = true;
#else
inline constexpr bool kHasChunks = false;
#endif

// The chunk way reads up to ten bytes before a token's end, so it starts no
// nearer than this to the block's first byte...
inline constexpr std::ptrdiff_t kChunkLead = 16;
// ...and takes 64 bytes at a time.
inline constexpr std::ptrdiff_t kChunkBytes = 64;

// From `p`, between tokens, at least kChunkLead bytes into the block and with
// kChunkBytes from it: every plain decimal token (an optional "-" and at most
// ten digits, in range) that starts and ends in a chunk, appended behind
// `tail`. Returns where it stopped, again between tokens: at the block's last
// 64 bytes, or at a token it does not take (a "+", a prefix, a letter, more
// than ten digits, a value beyond the bounds, the end mark), which the other
// ways then read. Defined only where kHasChunks.
const unsigned char* TakeChunks(const unsigned char* p, const unsigned char* end, PNode& tail);

}  // namespace morvu::i32::loader
