// The loader's 64-bytes-at-a-time path: with SSE2 where the compiler targets
// it (every amd64) or where a WebAssembly build's SIMD module has it through
// emscripten's SSE2 headers (MORVU_LOADER_CHUNKS_SIMD128, cmake/web.cmake),
// and with AVX2 beside it on amd64, for the processors that have it. Which of
// them the build has is decided here and nowhere else; which one a process
// takes, in the choice (morvu_3/choice/choice.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "list/nodes/node.h"

#if defined(__SSE2__) || defined(MORVU_LOADER_CHUNKS_SIMD128)
#define MORVU_LOADER_CHUNKS 1
#endif
// Compiled by a target attribute and taken only where the processor says it
// has AVX2, BMI1 and BMI2 (morvu_3/choice/choice.h), so the build's own target stays
// amd64's baseline.
#if defined(MORVU_LOADER_CHUNKS) && defined(__x86_64__) && defined(__GNUC__)
#define MORVU_LOADER_CHUNKS_AVX2 1
#endif

namespace morvu::i32::loader {

#ifdef MORVU_LOADER_CHUNKS
inline constexpr bool kHasChunks = true;
#else
inline constexpr bool kHasChunks = false;
#endif
#ifdef MORVU_LOADER_CHUNKS_AVX2
inline constexpr bool kHasChunksAvx2 = true;
#else
inline constexpr bool kHasChunksAvx2 = false;
#endif

// The chunk ways a block may be read with.
enum class TChunkWay : std::uint8_t { None, Sse2, Avx2 };

// The chunk ways read up to 16 bytes before a token's end, so they start no
// nearer than this to the block's first byte...
inline constexpr std::ptrdiff_t kChunkLead = 16;
// ...and take 64 bytes at a time.
inline constexpr std::ptrdiff_t kChunkBytes = 64;

// From `p`, between tokens, at least kChunkLead bytes into the block and with
// kChunkBytes from it: every plain decimal token (an optional "-" and at most
// ten digits, in range) that starts and ends in a chunk, appended behind
// `tail`. Returns where it stopped, again between tokens: at the block's last
// 64 bytes, or at a token it does not take (a "+", a prefix, a letter, more
// than ten digits, a value beyond the bounds, the end mark), which the other
// ways then read. Defined only where kHasChunks.
const unsigned char* TakeChunks(const unsigned char* p, const unsigned char* end, PNode& tail);

// The same with AVX2. Defined only where kHasChunksAvx2; call it only where
// the processor has AVX2 (morvu_3/choice/choice.h).
const unsigned char* TakeChunksAvx2(const unsigned char* p, const unsigned char* end, PNode& tail);

}  // namespace morvu::i32::loader
