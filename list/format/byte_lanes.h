// Word-at-a-time code treats a 64-bit word as eight byte lanes, counted from
// the first byte in memory: the first byte is the lowest lane on either byte
// order, so the lane arithmetic is the same on every machine. The load and the
// store of that convention live here.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace morvu {

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

// Multiplied by a byte value, gives that byte in every lane.
inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// The eight bytes at `q`, which need no alignment, with the first in the
// lowest lane: a plain load on a little-endian machine, a byte-reversing one
// on a big-endian machine.
inline std::uint64_t LoadFirstByteLowest(const unsigned char* q) noexcept {
  std::uint64_t word;
  std::memcpy(&word, q, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// Stores the eight lanes of `word` at `out`, the lowest lane first: one store,
// after a byte swap on a big-endian machine.
inline void StoreLowByteFirst(char* out, std::uint64_t word) noexcept {
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  std::memcpy(out, &word, 8);
}

}  // namespace morvu
