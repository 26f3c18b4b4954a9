// The chunk way (loader_chunks.h) with SSE2: each chunk of 64 bytes is
// classified once, 16 bytes at a time, and every token that starts and ends in
// it is taken from the bits (morvu_3/fast/loader_chunk_tokens.h). The value comes from the
// eight and then two bytes before its end, with no loop over its bytes. It
// must give what the reference (morvu_3/loader_reference.h) gives for the same bytes.
#include "morvu_3/fast/loader_chunks.h"

#ifdef MORVU_LOADER_CHUNKS

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "list/format/byte_lanes.h"
#include "list/nodes/node_heap.h"
#include "morvu_3/fast/lane_steps.h"
#include "morvu_3/loader_reference.h"

// Every amd64 has SSE2: no target of its own.
#define MORVU_CHUNK_TARGET
#include "morvu_3/fast/loader_chunk_tokens.h"

namespace morvu::i32::loader {

namespace {

inline std::uint64_t LaneBits(__m128i lanes, std::size_t quarter) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

inline __m128i Load16(const unsigned char* at) {
  __m128i lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

// Bytes 0 to 32 but the end mark: a byte at most 32 is its own minimum with 32.
inline __m128i SeparatorLanes(__m128i bytes) {
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(32)), bytes);
  return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(26)), low);
}

inline TChunkBits ClassifyLanes(const unsigned char* chunk) {
  TChunkBits bits{0, 0, 0};
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const __m128i bytes = Load16(chunk + 16 * quarter);
    bits.Separator |= LaneBits(SeparatorLanes(bytes), quarter);
    // Adding 0x50 takes '0'..'9' to the ten lowest signed bytes, -128..-119.
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(0x50));
    bits.Digit |= LaneBits(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-118)), quarter);
    bits.Minus |= LaneBits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')), quarter);
  }
  return bits;
}

// Whether all 64 bytes at `chunk` are separators, in fewer steps than Classify.
inline bool AllSeparatorLanes(const unsigned char* chunk) {
  __m128i all = SeparatorLanes(Load16(chunk));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 16)));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 32)));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 48)));
  return _mm_movemask_epi8(all) == 0xFFFF;
}

// By the number n of a token's digits: the digit lanes of the eight bytes
// that end with its last digit, with 0x0F for each digit (every lane from
// eight digits on); what pushes a token of no digit, or of more than ten, past
// every bound, so it goes another way; and the two lanes before the eight,
// for a ninth and a tenth digit. One table, so one register points at all
// three.
constexpr std::size_t kMaxChunkToken = 64;
struct TDigitLanes {
  std::array<std::uint64_t, kMaxChunkToken> Low;
  std::array<std::uint64_t, kMaxChunkToken> OutOfReach;
  std::array<std::uint16_t, kMaxChunkToken> High;
};
constexpr TDigitLanes kDigitLanes = [] {
  TDigitLanes table{};
  for (std::size_t n = 1; n < kMaxChunkToken; ++n) {
    table.Low[n] = n >= 8 ? 0x0F * kEachByte : (0x0F * kEachByte) << (8 * (8 - n));
  }
  for (std::size_t n = 0; n < kMaxChunkToken; ++n) {
    table.OutOfReach[n] = n == 0 || n > 10 ? std::uint64_t{1} << 40 : 0;
  }
  table.High[9] = 0x0F00;
  table.High[10] = 0x0F0F;
  return table;
}();

// The value of eight lanes of digit values, the first lane the most
// significant: pairs, then groups of four, then all eight, by multiplying.
inline std::uint64_t EightLanesValue(std::uint64_t lanes) {
  lanes = (lanes * kLaneSteps.PairUp) >> 8;
  lanes = ((lanes & kLaneSteps.Pairs) * kLaneSteps.QuadUp) >> 16;
  return ((lanes & kLaneSteps.Quads) * kLaneSteps.OctUp) >> 32;
}

// The magnitude of the n digits that end just before `term`, n from 0 to 63;
// above 2^32 when n is 0 or above 10. Reads the ten bytes before `term`.
inline std::uint64_t ChunkMagnitude(const unsigned char* term, std::size_t n) {
  std::uint64_t low;
  std::memcpy(&low, term - 8, sizeof low);
  std::uint16_t high;
  std::memcpy(&high, term - 10, sizeof high);
  const std::uint32_t high_lanes = high & kDigitLanes.High[n];
  const std::uint64_t high_pair = ((high_lanes * kLaneSteps.PairUp) >> 8) & 0xFF;
  return EightLanesValue(low & kDigitLanes.Low[n]) + high_pair * kLaneSteps.HighPair +
         kDigitLanes.OutOfReach[n];
}

struct TSse2 {
  static TChunkBits Classify(const unsigned char* chunk) { return ClassifyLanes(chunk); }
  static bool AllSeparators(const unsigned char* chunk) { return AllSeparatorLanes(chunk); }
  static std::uint64_t Magnitude(const unsigned char* term, std::size_t n) {
    return ChunkMagnitude(term, n);
  }
};

}  // namespace

const unsigned char* TakeChunks(const unsigned char* p, const unsigned char* end, PNode& tail) {
  return TakeChunksBy<TSse2>(p, end, tail);
}

}  // namespace morvu::i32::loader

#endif
