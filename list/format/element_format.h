// The element format: a value in plain decimal, "-" before a negative one,
// then one blank. Neither the sign nor the length is branched on where it can
// be helped (why: docs/performance.md, "Why the fast ways branch so little").
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list/format/byte_lanes.h"

namespace morvu {

inline constexpr std::size_t kMaxElementChars = 12;  // "-2147483648 "

namespace element_format {

// The eight decimal digits of `x` (below 10^8), one per byte, the most
// significant in the lowest byte: two four-digit halves, each split into
// hundreds and then tens by multiplying with reciprocals, in all lanes at once.
inline std::uint64_t SpreadDigits(std::uint32_t x) noexcept {
  std::uint64_t merged = (x / 10000) | (std::uint64_t{x % 10000} << 32);
  std::uint64_t hundreds = ((merged * 10486) >> 20) & ((std::uint64_t{0x7F} << 32) | 0x7F);
  std::uint64_t pairs = ((merged - 100 * hundreds) << 16) + hundreds;
  std::uint64_t tens = ((pairs * 103) >> 10) & (0x000F000F000F000Fu);
  return tens + ((pairs - 10 * tens) << 8);
}

// Eight digits at a time in a register, for machines without the 128-bit
// product InPairs needs. Writes the element at `out`, returns the end;
// touches at most kMaxElementChars bytes from `out`.
inline char* InWords(char* out, std::int32_t value) noexcept {
  // The sign is written always and kept only for a negative value, with no
  // branch on it.
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  const std::uint32_t negative = bits >> 31;
  *out = '-';
  out += negative;
  const std::uint32_t magnitude = negative != 0 ? 0u - bits : bits;
  if (magnitude < 100000000) {
    std::uint64_t digits = SpreadDigits(magnitude);
    // Leading zeros are the low zero bytes; zero itself keeps its last digit.
    int skip = digits == 0 ? 7 : std::countr_zero(digits) / 8;
    digits = (digits + '0' * kEachByte) >> (8 * skip);
    StoreLowByteFirst(out, digits);
    out += 8 - skip;
  } else {
    std::uint32_t head = magnitude / 100000000;  // 1 to 21
    if (head >= 10) *out++ = static_cast<char>('0' + head / 10);
    *out++ = static_cast<char>('0' + head % 10);
    StoreLowByteFirst(out, SpreadDigits(magnitude % 100000000) + '0' * kEachByte);
    out += 8;
  }
  *out++ = ' ';
  return out;
}

#if defined(__SIZEOF_INT128__)
#define MORVU_ELEMENT_IN_PAIRS 1

// A compiler extension, hence the marker that keeps pedantic warnings quiet.
__extension__ typedef unsigned __int128 TProduct;

// The number of decimal digits of `x`, from its highest set bit: the table
// entry for that bit, added to `x`, carries into the upper half exactly when
// `x` reaches the next power of ten.
inline constexpr std::array<std::uint64_t, 32> kDigitCountOfBit = [] {
  std::array<std::uint64_t, 32> table{};
  for (std::size_t bit = 0; bit < table.size(); ++bit) {
    const std::uint64_t lowest = std::uint64_t{1} << bit;
    std::uint64_t digits = 1;
    std::uint64_t power = 10;
    for (; power <= lowest; power *= 10) ++digits;
    const std::uint64_t carry =
        power < (std::uint64_t{1} << 32) ? (std::uint64_t{1} << 32) - power : 0;
    table[bit] = (digits << 32) + carry;
  }
  return table;
}();

inline int DigitCount(std::uint32_t x) noexcept {
  // 31 ^ zeros is 31 - zeros, which the machine's bit scan gives at once.
  const auto bit = static_cast<std::uint32_t>(31 ^ std::countl_zero(x | 1));
  return static_cast<int>((x + kDigitCountOfBit[bit]) >> 32);
}

// 2^64 / 10^d rounded up: a value of d digits times it is the value divided by
// 10^d as a 64-bit fraction, a little above the exact one. Every digit pair
// taken from it by multiplying by 100 is exact for every 32-bit magnitude; an
// exhaustive run over all of them confirmed it.
inline constexpr std::array<std::uint64_t, 11> kFractionOfDigits = [] {
  std::array<std::uint64_t, 11> table{};
  TProduct power = 1;
  for (std::size_t digits = 1; digits < table.size(); ++digits) {
    power *= 10;
    table[digits] = static_cast<std::uint64_t>(((TProduct{1} << 64) + power - 1) / power);
  }
  return table;
}();

// "00" to "99".
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> table{};
  for (std::size_t i = 0; i < 100; ++i) {
    table[2 * i] = static_cast<char>('0' + i / 10);
    table[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// Stores the next two digits of `fraction` at `out` and leaves the rest in it.
[[gnu::always_inline]] inline void NextPair(char* out, std::uint64_t& fraction) noexcept {
#if defined(__x86_64__)
  // One multiplication leaves the pair in one register and the rest in the
  // other. Written out, because both compilers move the rest through a third
  // register, or shift the pair, each time: five instructions a step for three.
  std::uint64_t pair;
  asm("mulq %2" : "=d"(pair), "+a"(fraction) : "r"(std::uint64_t{100}) : "cc");
#else
  const TProduct product = TProduct{fraction} * 100;
  const auto pair = static_cast<std::uint64_t>(product >> 64);
  fraction = static_cast<std::uint64_t>(product);
#endif
  std::memcpy(out, &kDigitPairs[2 * static_cast<std::size_t>(pair)], 2);
}

// Two digits per step, the most significant first: the fraction times 100
// gives the next pair in its upper half and the rest in its lower one. Always
// five steps, so no branch depends on the length; the digits beyond it land
// where the blank and the next element go. Writes the element at `out`,
// returns the end; touches at most kMaxElementChars bytes from `out`.
inline char* InPairs(char* out, std::int32_t value) noexcept {
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  const std::uint32_t negative = bits >> 31;
  *out = '-';
  out += negative;
  const std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
  const int digits = DigitCount(magnitude);
  std::uint64_t fraction = magnitude * kFractionOfDigits[static_cast<std::size_t>(digits)];
  NextPair(out, fraction);
  NextPair(out + 2, fraction);
  NextPair(out + 4, fraction);
  NextPair(out + 6, fraction);
  NextPair(out + 8, fraction);
  out[digits] = ' ';
  return out + digits + 1;
}
#endif

}  // namespace element_format

// Writes the element at `out` and returns the end. Touches at most
// kMaxElementChars bytes from `out`.
inline char* FormatElement(char* out, std::int32_t value) noexcept {
#ifdef MORVU_ELEMENT_IN_PAIRS
  return element_format::InPairs(out, value);
#else
  return element_format::InWords(out, value);
#endif
}

}  // namespace morvu
