// morvu_3's fast printer (print_elements.h). On 64-bit machines a value of d
// digits times 2^64 / 10^d, rounded up, is a 64-bit fraction (as in
// list/format/element_format.h, whose exhaustive check holds here too: the same
// product, taken four digits at a time instead of two, gives the same
// digits). Two multiplications by 10^4 and one by 100 give the ten digits,
// each four stored from a table of "0000" to "9999" in one store; the digits
// past the end are overwritten by the blank and the next element. On
// WebAssembly, which defines the 128-bit type but multiplies it by a call,
// each product is made of two 64-bit ones. Elsewhere the reference format
// does the work.
#include "morvu_3/fast/print_elements.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list/format/element_format.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define MORVU_PRINT_LZCNT 1
#endif

namespace morvu::i32::fast {

namespace {

#ifdef MORVU_ELEMENT_IN_PAIRS

using element_format::kDigitPairs;
using element_format::kFractionOfDigits;
using element_format::TProduct;

// "0000" to "9999".
constexpr std::size_t kFours = 10000;
constexpr std::array<char, 4 * kFours> kDigitFours = [] {
  std::array<char, 4 * kFours> table{};
  for (std::size_t i = 0; i < 10000; ++i) {
    table[4 * i] = static_cast<char>('0' + i / 1000);
    table[4 * i + 1] = static_cast<char>('0' + i / 100 % 10);
    table[4 * i + 2] = static_cast<char>('0' + i / 10 % 10);
    table[4 * i + 3] = static_cast<char>('0' + i % 10);
  }
  return table;
}();

// The number of digits of `x` by its count of leading zeros (0 to 32, zero
// itself having 32), in the way element_format::DigitCount takes it by its
// highest bit: the entry, added to `x`, carries into the upper half exactly
// when `x` reaches the next power of ten. Where the processor counts leading
// zeros in one instruction, no step turns the count into a bit number.
constexpr std::array<std::uint64_t, 33> kDigitCountOfZeros = [] {
  std::array<std::uint64_t, 33> table{};
  for (std::size_t zeros = 0; zeros <= 32; ++zeros) {
    table[zeros] = element_format::kDigitCountOfBit[zeros == 32 ? 0 : 31 - zeros];
  }
  return table;
}();

// The next `kDigits` (4 or 2) digits of `fraction` stored at `out`, the rest
// left in it.
template <std::uint64_t kScale>
[[gnu::always_inline]] inline void NextDigits(char* out, std::uint64_t& fraction) noexcept {
  std::uint64_t digits;
#if defined(__x86_64__)
  // One multiplication leaves the digits in one register and the rest in the
  // other (see element_format::NextPair).
  asm("mulq %2" : "=d"(digits), "+a"(fraction) : "r"(kScale) : "cc");
#elif defined(__wasm__)
  // WebAssembly has no 128-bit product, and the compiler makes each one a
  // call. The scale fits 32 bits, so two products of a 32-bit half and the
  // scale give the same 128 bits exactly: the same digits, the same rest.
  const std::uint64_t low = (fraction & 0xFFFFFFFF) * kScale;
  const std::uint64_t high = (fraction >> 32) * kScale + (low >> 32);
  digits = high >> 32;
  fraction = (high << 32) | (low & 0xFFFFFFFF);
#else
  const TProduct product = TProduct{fraction} * kScale;
  digits = static_cast<std::uint64_t>(product >> 64);
  fraction = static_cast<std::uint64_t>(product);
#endif
  if constexpr (kScale == 10000) {
    std::memcpy(out, &kDigitFours[4 * static_cast<std::size_t>(digits)], 4);
  } else {
    std::memcpy(out, &kDigitPairs[2 * static_cast<std::size_t>(digits)], 2);
  }
}

// One element at `out`; returns its end. Touches at most kMaxElementChars
// bytes from `out`. kLzcnt: the digit count from the leading-zero count.
template <bool kLzcnt>
[[gnu::always_inline]] inline char* Element(char* out, std::int32_t value) noexcept {
  const auto bits = static_cast<std::uint32_t>(value);
  const std::uint32_t negative = bits >> 31;
  *out = '-';
  out += negative;
  // The magnitude with no branch and no select: a conditional here became
  // jumps, which go the wrong way on about half of a mixed list's values.
  const std::uint32_t magnitude = (bits ^ (0u - negative)) + negative;
  int digits;
  if constexpr (kLzcnt) {
    digits = static_cast<int>(
        (magnitude + kDigitCountOfZeros[static_cast<std::size_t>(std::countl_zero(magnitude))]) >>
        32);
  } else {
    digits = element_format::DigitCount(magnitude);
  }
  std::uint64_t fraction = magnitude * kFractionOfDigits[static_cast<std::size_t>(digits)];
  NextDigits<10000>(out, fraction);
  NextDigits<10000>(out + 4, fraction);
  NextDigits<100>(out + 8, fraction);
  out[digits] = ' ';
  return out + digits + 1;
}

#else

template <bool kLzcnt>
[[gnu::always_inline]] inline char* Element(char* out, std::int32_t value) noexcept {
  return FormatElement(out, value);
}

#endif

// Two elements per test of the room; the second only while the list goes on.
template <bool kLzcnt>
[[gnu::always_inline]] inline PNode FillRoom(PNode node, char*& next,
                                             const char* const stop) noexcept {
  char* out = next;
  do {
    out = Element<kLzcnt>(out, node->Value);
    node = node->Next;
    if (node == nullptr) break;
    out = Element<kLzcnt>(out, node->Value);
    node = node->Next;
  } while (node != nullptr && out < stop);
  next = out;
  return node;
}

}  // namespace

PNode FillRoomPlain(PNode node, char*& next, const char* stop) noexcept {
  return FillRoom<false>(node, next, stop);
}

#ifdef MORVU_PRINT_LZCNT
[[gnu::target("lzcnt")]]
#endif
PNode FillRoomLzcnt(PNode node, char*& next, const char* stop) noexcept {
  return FillRoom<true>(node, next, stop);
}

}  // namespace morvu::i32::fast
