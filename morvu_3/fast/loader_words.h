// The loader's word-at-a-time path, on every machine: a short decimal token
// read eight digits at a time instead of byte by byte through the reference
// (morvu_3/loader_reference.h), whose results it must give.
#pragma once

#include <cstddef>
#include <cstdint>

#include "morvu_3/fast/eight_digits.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32::loader {

// Bytes from a token's start that the word way reads at once when the block
// holds them: the eight digits of a word, the two after it and the separator,
// with room to spare. Nearer the block's end it looks at one byte at a time.
inline constexpr std::ptrdiff_t kWordsReach = 16;

// At a token's start, an optional sign and at most ten decimal digits, ended
// by a separator in this block. On success sets `number`, moves `p` past the
// separator and returns true; anything else (a prefix, a letter, a long run
// of zeros, the end mark, the block's end) returns false with `p` unmoved,
// for the reference to take.
[[gnu::always_inline]] inline bool DecimalInWords(const unsigned char*& p, const unsigned char* end,
                                                  std::int32_t& number) {
  const unsigned char* q = p;
  const bool negative = *q == '-';
  q += static_cast<int>(negative) | static_cast<int>(*q == '+');
  const unsigned char* digits = q;
  // The bound without a branch on the sign (docs/performance.md, "Why the
  // fast ways branch so little").
  const std::uint64_t bound = kMaxDecimalMagnitude - 1 + static_cast<std::uint64_t>(negative);
  std::uint64_t magnitude = 0;
  if (end - q >= kWordsReach) {
    // The digits, the two after a full word and the separator are all in the
    // block, so no step looks for its end.
    const int n = LeadingDigits(q);
    if (n == 0) return false;
    magnitude = DigitsValue(q, n);
    q += n;
    // Up to two more digits after a full word. Not guarded by a test for a
    // full word (the same reason): the first byte looked at stops it.
    for (int i = 0; i < 2; ++i) {
      const unsigned digit = static_cast<unsigned>(*q) - '0';
      if (digit > 9) break;
      magnitude = magnitude * 10 + digit;
      ++q;
    }
    if (magnitude > bound) return false;
  } else {
    while (q != end && q - digits < 10) {
      const unsigned digit = static_cast<unsigned>(*q) - '0';
      if (digit > 9) break;
      magnitude = magnitude * 10 + digit;
      ++q;
    }
    if (q == digits || q == end || magnitude > bound) return false;
  }
  if (kClassOf[*q] != TClass::Separator) return false;
  number =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
  p = q + 1;
  return true;
}

}  // namespace morvu::i32::loader
