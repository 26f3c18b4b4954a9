// The loader's eight-bytes-at-a-time decimal digits. Both routines read the
// eight bytes at `q`, which must all be readable.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "list/byte_lanes.h"

namespace morvu::i32 {

static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

// The eight bytes at `q` with the first in the lowest lane, on either byte
// order: the lane arithmetic below counts from the first character upwards.
// On little-endian machines this is a plain load; big-endian ones get a
// byte-reversing load.
inline std::uint64_t LoadFirstByteLowest(const unsigned char* q) noexcept {
  std::uint64_t word;
  std::memcpy(&word, q, 8);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

// How many of the eight bytes at `q`, from the first, are decimal digits.
inline int LeadingDigits(const unsigned char* q) noexcept {
  const std::uint64_t chunk = LoadFirstByteLowest(q);
  // A byte is a digit when it and the byte plus 6 both lie in 0x30..0x3F. A
  // carry out of a byte above 0xF9 only spoils the byte after it, which comes
  // after a non-digit and so no longer counts.
  const std::uint64_t odd = ((chunk & 0xF0 * kEachByte) ^ 0x30 * kEachByte) |
                            (((chunk + 0x06 * kEachByte) & 0xF0 * kEachByte) ^ 0x30 * kEachByte);
  const std::uint64_t nonzero =
      (((odd & 0x7F * kEachByte) + 0x7F * kEachByte) | odd) & 0x80 * kEachByte;
  // No branch on a word of eight digits, which is as good as random in a file
  // of mixed lengths: with the flags moved to each lane's lowest bit, a stop
  // bit just above the last lane's gives 8 when no flag is set.
  return (std::countr_zero((nonzero >> 7) | (std::uint64_t{1} << 57)) + 7) / 8;
}

// The value of the `n` digits (1 to 8) at `q`; the bytes after them play no
// part.
inline std::uint64_t DigitsValue(const unsigned char* q, int n) noexcept {
  // Shifting the digits to the top lanes leaves zeros, leading zeros of the
  // number, below them.
  std::uint64_t chunk = (LoadFirstByteLowest(q) - 0x30 * kEachByte) << (8 * (8 - n));
  chunk = chunk * 10 + (chunk >> 8);
  return (((chunk & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
          (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
         32;
}

}  // namespace morvu::i32
