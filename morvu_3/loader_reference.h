// morvu_3's input format read one byte at a time: the reference, and the
// loader's plain step. This state machine reads every input the programs
// accept, on every machine, and the tests hold every other way to its
// results.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"

namespace morvu::i32 {

// Where the loader stands between two bytes.
enum class TTokenState : std::uint8_t {
  Gap,        // between tokens
  Sign,       // "+" or "-" and nothing yet
  Zero,       // a lone "0", which may still become the prefix "0x"
  Decimal,    // decimal digits
  HexPrefix,  // a prefix and no digit yet
  Hex,        // hexadecimal digits
  Ended,      // the end mark was seen: nothing more is read
};

// The token under way. It keeps no token text, only what the value needs, so
// a token of any length costs the same memory.
struct TToken {
  TTokenState State;
  bool Negative;
  // The magnitude so far; a token fails as soon as it leaves the 32-bit range,
  // so leading zeros cost nothing and the value never overflows.
  std::uint64_t Magnitude;
};

namespace loader {

enum class TClass : std::uint8_t {
  Separator,  // 0 to 32 but the end mark
  EndMark,    // 26
  Zero,
  Digit,      // 1 to 9
  HexLetter,  // A to F in either case
  Plus,
  Minus,
  Dollar,
  LetterX,  // x or X
  Other,
};

inline constexpr std::array<TClass, 256> kClassOf = [] {
  std::array<TClass, 256> table{};
  for (int c = 0; c < 256; ++c) {
    TClass cls = TClass::Other;
    if (c <= 32) cls = TClass::Separator;
    if (c == 26) cls = TClass::EndMark;
    if (c == '0') cls = TClass::Zero;
    if (c >= '1' && c <= '9') cls = TClass::Digit;
    if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) cls = TClass::HexLetter;
    if (c == '+') cls = TClass::Plus;
    if (c == '-') cls = TClass::Minus;
    if (c == '$') cls = TClass::Dollar;
    if (c == 'x' || c == 'X') cls = TClass::LetterX;
    table[static_cast<std::size_t>(c)] = cls;
  }
  return table;
}();

inline constexpr std::array<std::uint8_t, 256> kDigitOf = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    table[static_cast<std::size_t>(c) - 'A' + 'a'] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return table;
}();

inline constexpr std::uint64_t kMaxDecimalMagnitude = 2147483648u;  // of -2147483648
inline constexpr std::uint64_t kMaxHexPattern = 0xFFFFFFFFu;

// The value of the token that just ended; false when it is no number.
inline bool EndToken(const TToken& token, std::int32_t& number) {
  switch (token.State) {
    case TTokenState::Zero:
      number = 0;
      return true;
    case TTokenState::Decimal:
      if (!token.Negative && token.Magnitude == kMaxDecimalMagnitude) return false;
      break;
    case TTokenState::Hex:
      break;
    default:
      return false;  // a sign or a prefix standing alone
  }
  // Negation wraps at 32 bits, so -$80000000 and -$FFFFFFFF have values too.
  const std::uint64_t magnitude = token.Magnitude;
  number = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(token.Negative ? 0 - magnitude : magnitude));
  return true;
}

[[gnu::always_inline]] inline PNode Append(PNode tail, std::int32_t number) {
  PNode node = NewNode<TNode>();
  node->Value = number;
  node->Next = nullptr;
  tail->Next = node;
  return node;
}

// One byte: it ends the token (a separator or the end mark), or starts or
// extends it. False when the byte leaves no valid number.
[[gnu::always_inline]] inline bool Step(TToken& token, PNode& tail, unsigned char c) {
  const TClass cls = kClassOf[c];
  if (cls == TClass::Separator || cls == TClass::EndMark) {
    if (token.State != TTokenState::Gap) {
      std::int32_t number;
      if (!EndToken(token, number)) return false;
      tail = Append(tail, number);
    }
    token.State = cls == TClass::EndMark ? TTokenState::Ended : TTokenState::Gap;
    return true;
  }
  const std::uint8_t digit = kDigitOf[c];
  switch (token.State) {
    case TTokenState::Gap:
      token.Negative = false;
      token.Magnitude = 0;
      if (cls == TClass::Plus || cls == TClass::Minus) {
        token.Negative = cls == TClass::Minus;
        token.State = TTokenState::Sign;
        return true;
      }
      [[fallthrough]];
    case TTokenState::Sign:
      if (cls == TClass::Zero) {
        token.State = TTokenState::Zero;
      } else if (cls == TClass::Digit) {
        token.Magnitude = digit;
        token.State = TTokenState::Decimal;
      } else if (cls == TClass::Dollar || cls == TClass::LetterX) {
        token.State = TTokenState::HexPrefix;
      } else {
        return false;
      }
      return true;
    case TTokenState::Zero:
      if (cls == TClass::Zero || cls == TClass::Digit) {
        token.Magnitude = digit;
        token.State = TTokenState::Decimal;
      } else if (cls == TClass::LetterX) {
        token.State = TTokenState::HexPrefix;
      } else {
        return false;
      }
      return true;
    case TTokenState::Decimal:
      token.Magnitude = token.Magnitude * 10 + digit;
      return (cls == TClass::Zero || cls == TClass::Digit) &&
             token.Magnitude <= kMaxDecimalMagnitude;
    case TTokenState::HexPrefix:
    case TTokenState::Hex:
      token.Magnitude = token.Magnitude * 16 + digit;
      token.State = TTokenState::Hex;
      return (cls == TClass::Zero || cls == TClass::Digit || cls == TClass::HexLetter) &&
             token.Magnitude <= kMaxHexPattern;
    case TTokenState::Ended:
      break;
  }
  return true;
}

// The bytes of one block, one at a time, from the token under way. False when
// a token is no number; stops there, or at the end mark.
[[gnu::always_inline]] inline bool ReadBlock(TToken& token, PNode& tail, std::string_view block) {
  for (const char c : block) {
    if (!Step(token, tail, static_cast<unsigned char>(c))) return false;
    if (token.State == TTokenState::Ended) break;
  }
  return true;
}

}  // namespace loader
}  // namespace morvu::i32
