// The chunk way (loader_chunks.h): each chunk of 64 bytes is classified once
// with SSE2, and every token that starts and ends in it is taken from the
// bits: its start, its end (the separator after it), whether it begins with
// "-", and whether any byte of it is neither a digit nor that sign. The value
// comes from the eight and then two bytes before its end, with no loop over
// its bytes. A chunk of separators only goes by in a few steps. It must give
// what the reference (morvu_3/loader_reference.h) gives for the same bytes.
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

namespace morvu::i32::loader {

namespace {

// What the 64 bytes of a chunk are, one bit per byte, the first byte lowest.
struct TChunkBits {
  std::uint64_t Separator;  // 0 to 32 but 26
  std::uint64_t Digit;
  std::uint64_t Minus;
};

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

inline TChunkBits Classify(const unsigned char* chunk) {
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
inline bool AllSeparators(const unsigned char* chunk) {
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

// Where the chunk loop puts its numbers: from the node heap's run, the cursor
// in a register.
struct TRunAppender {
  TNodeRun Run;
  PNode Tail;
  // Checked once per chunk. 32 blocks where a chunk yields at most 31 numbers
  // (a token and its separator take two of its 64 bytes, and the chunk's last
  // token is never taken): asking for 31 cannot change what is loaded.
  [[nodiscard]] bool HasRoomForAChunk() const { return Run.Holds(32); }
  void operator()(std::int32_t number) {
    const auto node = Run.AtCursor<TNode>();
    Run.TakeOne();
    node->Value = number;
    Tail->Next = node;
    Tail = node;
  }
};

// From any other resource, one node at a time.
struct THeapAppender {
  PNode Tail;
  [[nodiscard]] bool HasRoomForAChunk() const { return Tail != nullptr; }
  void operator()(std::int32_t number) { Tail = Append(Tail, number); }
};

// A function of its own, so that its loop gets the registers to itself.
template <class TAppender>
[[gnu::noinline]] const unsigned char* FastChunks(const unsigned char* p, const unsigned char* end,
                                                  TAppender& appender) {
  // A copy, so that no store of a node can be a store to it.
  TAppender append = appender;
  while (end - p >= kChunkBytes && append.HasRoomForAChunk()) {
    const TChunkBits bits = Classify(p);
    if (bits.Separator == ~std::uint64_t{0}) {
      // `> 64` here would leave one chunk of separators more to the outer
      // loop, which checks it again: it cannot change what is loaded.
      do p += kChunkBytes;
      while (end - p >= kChunkBytes && AllSeparators(p));
      continue;
    }
    // Bit 63 stands in for the end of a token that runs past the chunk, and
    // for an odd byte there, so neither count below meets an empty mask.
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const std::uint64_t token = ~bits.Separator;
    const std::uint64_t starts = token & ~(token << 1);
    std::uint64_t ends = (bits.Separator & (token << 1)) | kLast;
    const std::uint64_t odd = (token & ~bits.Digit & ~(bits.Minus & starts)) | kLast;
    const auto first_odd = static_cast<unsigned>(__builtin_ctzll(odd));
    std::uint64_t left = starts;
    const unsigned char* resume = p + kChunkBytes;
    while (left != 0) {
      const auto start = static_cast<unsigned>(__builtin_ctzll(left));
      left &= left - 1;
      const auto stop = static_cast<unsigned>(__builtin_ctzll(ends));
      ends &= ends - 1;
      if (stop >= first_odd) {
        // An odd byte, or the chunk's end, before the token's end: the token
        // begins the next chunk, and one it begins goes another way.
        if (start == 0) {
          appender = append;
          return p;
        }
        resume = p + start;
        break;
      }
      const std::uint64_t negative = p[start] == '-' ? 1 : 0;
      const std::uint64_t magnitude = ChunkMagnitude(p + stop, stop - start - negative);
      // In range exactly when it fits 32 bits.
      const auto value = static_cast<std::int64_t>(negative != 0 ? 0 - magnitude : magnitude);
      const auto number = static_cast<std::int32_t>(value);
      if (number != value) {
        appender = append;
        return p + start;
      }
      append(number);
    }
    p = resume;
  }
  appender = append;
  return p;
}

}  // namespace

const unsigned char* TakeChunks(const unsigned char* p, const unsigned char* end, PNode& tail) {
  if (TNodeRun::Available()) {
    TRunAppender append{TNodeRun::Take(), tail};
    p = FastChunks(p, end, append);
    tail = append.Tail;
    tail->Next = nullptr;
    append.Run.Return();
  } else {
    THeapAppender append{tail};
    p = FastChunks(p, end, append);
    tail = append.Tail;
  }
  return p;
}

}  // namespace morvu::i32::loader

#endif
