// The loader's eight-bytes-at-a-time decimal digits. Both routines read the
// eight bytes at `q`, which must all be readable.
#pragma once

#include <bit>
#include <cstdint>

#include "list/format/byte_lanes.h"

namespace morvu::i32 {

// How many of the eight bytes at `q`, from the first, are decimal digits.
inline int LeadingDigits(const unsigned char* q) noexcept {
  const std::uint64_t chunk = LoadFirstByteLowest(q);
  // A byte is no digit when the byte minus '0' or the byte plus 0x46 (which
  // takes '9' to 0x7F) has its top bit set. Only a byte that is no digit
  // borrows or carries into the byte after it, which then no longer counts.
  const std::uint64_t not_digit =
      ((chunk - 0x30 * kEachByte) | (chunk + 0x46 * kEachByte)) & 0x80 * kEachByte;
  // No branch on a word of eight digits (docs/performance.md, "Why the fast
  // ways branch so little"): with the flags moved to each lane's lowest bit,
  // a stop bit just above the last lane's gives 8 when no flag is set.
  return (std::countr_zero((not_digit >> 7) | (std::uint64_t{1} << 57)) + 7) / 8;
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
