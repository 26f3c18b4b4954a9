// The chunk way (loader_chunks.h) with AVX2, for the machines whose processor
// has it (the choice asks once per process): a chunk of 64 bytes
// is classified with two 32-byte compares, and a token's value comes from one
// 16-byte load ending at its end, masked to its digits and folded by three
// multiply-adds and a pack. Only the functions here are compiled for AVX2, by
// their target attribute, so nothing this file shares with the rest of the
// program can carry an AVX2 instruction onto a machine without it. It must
// give what the reference (loader_reference.h) gives for the same bytes.
#include "morvu_3/fast/loader_chunks.h"

#ifdef MORVU_LOADER_CHUNKS_AVX2

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list/nodes/node_heap.h"
#include "morvu_3/loader_reference.h"

#define MORVU_CHUNK_TARGET [[gnu::target("avx2,bmi,bmi2")]]
#include "morvu_3/fast/loader_chunk_tokens.h"

namespace morvu::i32::loader {

namespace {

// 16 zero bytes, then all ones: the 16 bytes from entry n keep the last n
// lanes, up to the longest token a chunk holds.
constexpr std::array<unsigned char, 16 + kChunkBytes> kLastLanes = [] {
  std::array<unsigned char, 16 + kChunkBytes> table{};
  for (std::size_t i = 16; i < table.size(); ++i) table[i] = 0xFF;
  return table;
}();

// What pushes a token of no digit, or of more than ten, past every bound, so
// it goes another way.
constexpr std::array<std::uint64_t, kChunkBytes> kOutOfReach = [] {
  std::array<std::uint64_t, kChunkBytes> table{};
  for (std::size_t n = 0; n < table.size(); ++n)
    table[n] = n == 0 || n > 10 ? std::uint64_t{1} << 40 : 0;
  return table;
}();

MORVU_CHUNK_TARGET inline __m256i Load32(const unsigned char* at) {
  __m256i lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

// Bytes 0 to 32 but the end mark: a byte at most 32 is its own minimum with 32.
MORVU_CHUNK_TARGET inline __m256i SeparatorLanes(__m256i bytes) {
  const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, _mm256_set1_epi8(32)), bytes);
  return _mm256_andnot_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(26)), low);
}

MORVU_CHUNK_TARGET inline std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         (std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32);
}

// Adding 0x50 takes '0'..'9' to the ten lowest signed bytes, -128..-119.
MORVU_CHUNK_TARGET inline __m256i DigitLanes(__m256i bytes) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-118), _mm256_add_epi8(bytes, _mm256_set1_epi8(0x50)));
}

struct TAvx2 {
  MORVU_CHUNK_TARGET static TChunkBits Classify(const unsigned char* chunk) {
    const __m256i low = Load32(chunk);
    const __m256i high = Load32(chunk + 32);
    const __m256i minus = _mm256_set1_epi8('-');
    return {Bits(SeparatorLanes(low), SeparatorLanes(high)),
            Bits(DigitLanes(low), DigitLanes(high)),
            Bits(_mm256_cmpeq_epi8(low, minus), _mm256_cmpeq_epi8(high, minus))};
  }

  MORVU_CHUNK_TARGET static bool AllSeparators(const unsigned char* chunk) {
    const __m256i all =
        _mm256_and_si256(SeparatorLanes(Load32(chunk)), SeparatorLanes(Load32(chunk + 32)));
    return _mm256_movemask_epi8(all) == -1;
  }

  // The 16 bytes before `term` as digit values, the last n kept: pairs of
  // digits, fours, then the two eights, the first the most significant.
  MORVU_CHUNK_TARGET static std::uint64_t Magnitude(const unsigned char* term, std::size_t n) {
    __m128i lanes;
    std::memcpy(&lanes, term - 16, sizeof lanes);
    __m128i keep;
    std::memcpy(&keep, &kLastLanes[n], sizeof keep);
    lanes = _mm_and_si128(_mm_subs_epu8(lanes, _mm_set1_epi8('0')), keep);
    const __m128i pairs = _mm_maddubs_epi16(
        lanes, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1));
    const __m128i eights = _mm_madd_epi16(_mm_packus_epi32(fours, fours),
                                          _mm_setr_epi16(10000, 1, 10000, 1, 0, 0, 0, 0));
    const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
    const auto low = static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1));
    return std::uint64_t{high} * 100000000 + low + kOutOfReach[n];
  }
};

}  // namespace

const unsigned char* TakeChunksAvx2(const unsigned char* p, const unsigned char* end, PNode& tail) {
  return TakeChunksBy<TAvx2>(p, end, tail);
}

}  // namespace morvu::i32::loader

#endif
