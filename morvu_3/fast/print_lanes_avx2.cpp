// The printer of several values at once (print_lanes.h) with AVX2, for the
// processors that have it: eight values in the 32-bit lanes of one register,
// and each value's sixteen bytes of text packed by one byte shuffle. Only the
// functions here are compiled for AVX2, by their target attribute, so nothing
// this file shares with the rest of the program carries an AVX2 instruction
// onto a machine without it.
#include "morvu_3/fast/print_lanes.h"

#ifdef MORVU_PRINT_LANES

#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "list/format/element_format.h"
#include "morvu_3/fast/print_elements.h"

#define MORVU_LANES_TARGET [[gnu::target("avx2")]]

namespace morvu::i32::fast {

namespace {

// Each value's text is made in a 16-byte lane: its ten digits with leading
// zeros, the two highest in bytes 2 and 3 and the eight others in bytes 8
// to 15, a blank in byte 4 and a minus in byte 5; a shuffle by its length
// and sign takes them out in order.
constexpr int kBlankByte = 4;
constexpr int kMinusByte = 5;
constexpr std::size_t kMaxDigits = 10;
constexpr std::array<unsigned char, kMaxDigits> kDigitByte = {2, 3, 8, 9, 10, 11, 12, 13, 14, 15};

// How a value of d digits, negative or not, is taken from its lane: the byte
// shuffle that puts its text first, and the text's length. 32 bytes, so an
// entry's offset is 32 times its number, which the lanes reckon as they
// count the digits.
struct alignas(32) TShape {
  unsigned char Shuffle[16];
  std::uint64_t Length;
  std::uint64_t Unused;
};

constexpr std::size_t kShapeOfNegative = kMaxDigits;  // the entry of d digits is d - 1

constexpr std::array<TShape, 2 * kMaxDigits> kShapes = [] {
  std::array<TShape, 2 * kMaxDigits> shapes{};
  for (std::size_t negative = 0; negative < 2; ++negative) {
    for (std::size_t digits = 1; digits <= kMaxDigits; ++digits) {
      TShape& shape = shapes[negative * kShapeOfNegative + digits - 1];
      int at = 0;
      if (negative != 0) shape.Shuffle[at++] = kMinusByte;
      for (std::size_t i = kMaxDigits - digits; i < kMaxDigits; ++i)
        shape.Shuffle[at++] = kDigitByte[i];
      shape.Shuffle[at++] = kBlankByte;
      shape.Length = static_cast<std::uint64_t>(at);
      while (at < 16) shape.Shuffle[at++] = 0x80;  // a zero byte, overwritten by the next
    }
  }
  return shapes;
}();

// A constant in every lane of a 32-byte register, kept as data, so that it
// is there before the processor is asked and costs nothing on a machine
// without AVX2.
struct alignas(32) TLanes {
  std::uint32_t Dwords[8];
};

constexpr TLanes Dwords(std::uint32_t x) {
  TLanes lanes{};
  for (std::uint32_t& dword : lanes.Dwords) dword = x;
  return lanes;
}

constexpr TLanes Words(std::uint16_t x) {
  return Dwords(x | (std::uint32_t{x} << 16));
}

// The constants of the steps below.
struct TSteps {
  TLanes By10000;    // 2^45 / 10^4 rounded up, in 32-bit lanes
  TLanes Ten4Words;  // 10^4 in 16-bit lanes
  TLanes Ten4;       // 10^4 in 32-bit lanes
  TLanes Head;       // 2^25 / 625 rounded up, in the lower 16 bits of 32-bit lanes
  TLanes Hundreds;   // 2^19 / 100 rounded up
  TLanes Hundred;
  TLanes Tens;      // 2^16 / 10 rounded up
  TLanes TensOut;   // 10 * 256 - 1
  TLanes Zeros;     // "00"
  TLanes Marks;     // the blank and the minus, in the lower 16 bits of 32-bit lanes
  TLanes Reach[4];  // 9, 99, 999 and 9999
  TLanes Shape;     // -32 in 16-bit lanes
  TLanes Nine;      // in 32-bit lanes, as the two below
  TLanes Tenth;     // 32: the offset of one more digit
  TLanes Negative;  // the offset of the negative shapes
};

constexpr TSteps kSteps = {Dwords(0xD1B71759u),
                           Words(10000),
                           Dwords(10000),
                           Dwords(53688),
                           Words(5243),
                           Words(100),
                           Words(6554),
                           Words(2559),
                           Words(0x3030),
                           Dwords(' ' | ('-' << 8)),
                           {Words(9), Words(99), Words(999), Words(9999)},
                           Words(static_cast<std::uint16_t>(-32)),
                           Dwords(9),
                           Dwords(32),
                           Dwords(static_cast<std::uint32_t>(32 * kShapeOfNegative))};

MORVU_LANES_TARGET inline __m256i Load(const TLanes& lanes) {
  __m256i v;
  std::memcpy(&v, &lanes, sizeof v);
  return v;
}

// The two digits of each 16-bit lane's pair (below 100) as text, the tens
// first: tens = pair * 6554 / 2^16, and pair * 256 - tens * 2559 is the units
// in the upper byte and the tens in the lower one.
MORVU_LANES_TARGET inline __m256i PairText(__m256i pairs, const TSteps& k) {
  const __m256i tens = _mm256_mulhi_epu16(pairs, Load(k.Tens));
  return _mm256_add_epi16(
      _mm256_sub_epi16(_mm256_slli_epi16(pairs, 8), _mm256_mullo_epi16(tens, Load(k.TensOut))),
      Load(k.Zeros));
}

// One value's text at `out`, from its lane and its shape's offset; moves `out`
// past it. Writes 16 bytes. Written out, because both compilers add the
// offset to the table's address in a register of its own first: the two
// reads of the shape take it as an index instead, one instruction a value
// less. The table is constant, so the reads need no operand that says so.
MORVU_LANES_TARGET inline void Put(char*& out, __m128i lane, std::uint32_t offset) {
  const std::uint64_t at = offset;
  __m128i text;
  asm("vpshufb (%[shapes],%[at]), %[lane], %[text]"
      : [text] "=x"(text)
      : [lane] "x"(lane), [shapes] "r"(kShapes.data()), [at] "r"(at));
  std::memcpy(out, &text, sizeof text);
  asm("add %c[length](%[shapes],%[at]), %[out]"
      : [out] "+r"(out)
      : [shapes] "r"(kShapes.data()), [at] "r"(at), [length] "i"(offsetof(TShape, Length))
      : "cc");
}

// What eight elements may take of the room: seven of the longest and the last
// one's store of 16 bytes.
constexpr long kBatchReach = 7 * static_cast<long>(kMaxElementChars) + 16;

}  // namespace

MORVU_LANES_TARGET PNode FillRoomLanesAvx2(PNode node, char*& next,
                                           const char* const stop) noexcept {
  // Read from memory at each use: as constants the compiler builds each one
  // anew in every turn of the loop, or takes a multiplication to shifts and
  // adds.
  const TSteps* steps = &kSteps;
  asm("" : "+r"(steps));
  const TSteps& k = *steps;
  char* out = next;
  // The room ends 2 * kMaxElementChars past `stop`.
  while (node != nullptr && stop - out >= kBatchReach - 2 * static_cast<long>(kMaxElementChars)) {
    // Each value straight from its node into its lane.
    PNode walk = node;
    __m128i first = _mm_cvtsi32_si128(walk->Value);
    if ((walk = walk->Next) == nullptr) break;
    first = _mm_insert_epi32(first, walk->Value, 1);
    if ((walk = walk->Next) == nullptr) break;
    first = _mm_insert_epi32(first, walk->Value, 2);
    if ((walk = walk->Next) == nullptr) break;
    first = _mm_insert_epi32(first, walk->Value, 3);
    if ((walk = walk->Next) == nullptr) break;
    __m128i second = _mm_cvtsi32_si128(walk->Value);
    if ((walk = walk->Next) == nullptr) break;
    second = _mm_insert_epi32(second, walk->Value, 1);
    if ((walk = walk->Next) == nullptr) break;
    second = _mm_insert_epi32(second, walk->Value, 2);
    if ((walk = walk->Next) == nullptr) break;
    second = _mm_insert_epi32(second, walk->Value, 3);
    node = walk->Next;
    const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);

    const __m256i negative = _mm256_srai_epi32(v, 31);
    // -2^31 stays 2^31, taken as unsigned from here on.
    const __m256i magnitude = _mm256_abs_epi32(v);

    // The value by 10^4, in the even lanes and the odd ones: 2^45 / 10^4
    // rounded up is exact for every 32-bit value.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(magnitude, Load(k.By10000)), 45);
    const __m256i odd =
        _mm256_srli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(magnitude, 32), Load(k.By10000)), 13);
    const __m256i upper = _mm256_blend_epi32(even, odd, 0xAA);  // below 2^18
    // The lower 16 bits of each lane hold the lowest four digits (the upper
    // ones are left as they come): only they take part from here on.
    const __m256i low4 = _mm256_sub_epi16(magnitude, _mm256_mullo_epi16(upper, Load(k.Ten4Words)));
    // upper / 10^4 (0 to 21) as (upper / 16) * 53688 / 2^25.
    const __m256i head =
        _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_srli_epi32(upper, 4), Load(k.Head)), 9);
    const __m256i mid4 = _mm256_sub_epi16(upper, _mm256_mullo_epi16(head, Load(k.Ten4Words)));

    // Each lane's middle and lowest four digits side by side, split into
    // hundreds (x * 5243 / 2^19) and the rest.
    const __m256i fours = _mm256_blend_epi16(mid4, _mm256_slli_epi32(low4, 16), 0xAA);
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(fours, Load(k.Hundreds)), 3);
    const __m256i rest = _mm256_sub_epi16(fours, _mm256_mullo_epi16(hundreds, Load(k.Hundred)));
    // The eight lowest digits of values 0, 1, 4 and 5, then of 2, 3, 6 and 7.
    const __m256i low_a = PairText(_mm256_unpacklo_epi16(hundreds, rest), k);
    const __m256i low_b = PairText(_mm256_unpackhi_epi16(hundreds, rest), k);
    // The two highest digits in the upper half of each lane, then the blank
    // and the minus: the first eight bytes of each value's lane.
    const __m256i head_text = PairText(_mm256_slli_epi32(head, 16), k);
    const __m256i first_a = _mm256_unpacklo_epi32(head_text, Load(k.Marks));
    const __m256i first_b = _mm256_unpackhi_epi32(head_text, Load(k.Marks));
    const __m256i lanes04 = _mm256_unpacklo_epi64(first_a, low_a);
    const __m256i lanes15 = _mm256_unpackhi_epi64(first_a, low_a);
    const __m256i lanes26 = _mm256_unpacklo_epi64(first_b, low_b);
    const __m256i lanes37 = _mm256_unpackhi_epi64(first_b, low_b);

    // The digit count less one: of the value at most 10^4 and of upper at
    // most 10^4, side by side, each against 10, 100, 1000 and 10^4, and the
    // head against 10. Times 32, with the minus, it is the shape's offset.
    const __m256i capped =
        _mm256_blend_epi16(_mm256_min_epu32(magnitude, Load(k.Ten4)),
                           _mm256_slli_epi32(_mm256_min_epu32(upper, Load(k.Ten4)), 16), 0xAA);
    const __m256i reached =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_cmpgt_epi16(capped, Load(k.Reach[0])),
                                          _mm256_cmpgt_epi16(capped, Load(k.Reach[1]))),
                         _mm256_add_epi16(_mm256_cmpgt_epi16(capped, Load(k.Reach[2])),
                                          _mm256_cmpgt_epi16(capped, Load(k.Reach[3]))));
    const __m256i offsets = _mm256_add_epi32(
        _mm256_madd_epi16(reached, Load(k.Shape)),
        _mm256_add_epi32(_mm256_and_si256(_mm256_cmpgt_epi32(head, Load(k.Nine)), Load(k.Tenth)),
                         _mm256_and_si256(negative, Load(k.Negative))));
    std::uint32_t offset[8];
    std::memcpy(offset, &offsets, sizeof offset);

    Put(out, _mm256_castsi256_si128(lanes04), offset[0]);
    Put(out, _mm256_castsi256_si128(lanes15), offset[1]);
    Put(out, _mm256_castsi256_si128(lanes26), offset[2]);
    Put(out, _mm256_castsi256_si128(lanes37), offset[3]);
    Put(out, _mm256_extracti128_si256(lanes04, 1), offset[4]);
    Put(out, _mm256_extracti128_si256(lanes15, 1), offset[5]);
    Put(out, _mm256_extracti128_si256(lanes26, 1), offset[6]);
    Put(out, _mm256_extracti128_si256(lanes37, 1), offset[7]);
  }
  next = out;
  if (node == nullptr || out >= stop) return node;
  return FillRoomPlain(node, next, stop);
}

}  // namespace morvu::i32::fast

#endif  // MORVU_PRINT_LANES
