#include "morvu_3/loader.h"

#include <algorithm>
#include <array>

#include "list/error_table.h"
#include "list/failure.h"
#include "list/node_heap.h"
#include "morvu_3/eight_digits.h"

namespace morvu::i32 {

namespace {

enum class TClass : std::uint8_t {
  Separator,
  EndMark,
  Zero,
  Digit,      // 1 to 9
  HexLetter,  // A to F in either case
  Plus,
  Minus,
  Dollar,
  LetterX,  // x or X
  Other,
};

constexpr std::array<TClass, 256> kClassOf = [] {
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

constexpr std::array<std::uint8_t, 256> kDigitOf = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    table[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    table[static_cast<std::size_t>(c) - 'A' + 'a'] = static_cast<std::uint8_t>(c - 'A' + 10);
  }
  return table;
}();

constexpr std::uint64_t kMaxDecimalMagnitude = 2147483648u;  // of -2147483648
constexpr std::uint64_t kMaxHexPattern = 0xFFFFFFFFu;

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

// The common case in one go: at a token's start, an optional sign and at most
// ten decimal digits, ended by a separator in this block. On success appends
// the number, moves `p` past the separator and returns true; anything else
// (a prefix, a letter, a long run of zeros, the end mark, the block's end)
// returns false with `p` unmoved, for the byte-at-a-time step to take.
[[gnu::always_inline]] inline bool FastDecimal(const unsigned char*& p, const unsigned char* end,
                                               PNode& tail) {
  const unsigned char* q = p;
  const bool negative = *q == '-';
  q += static_cast<int>(negative) | static_cast<int>(*q == '+');
  const unsigned char* digits = q;
  // The bound without a branch on the sign, which is as good as random.
  const std::uint64_t bound = kMaxDecimalMagnitude - 1 + static_cast<std::uint64_t>(negative);
  std::uint64_t magnitude = 0;
  if (end - q >= 16) {
    // Sixteen bytes ahead: the digits, the two after a full word and the
    // separator are all in the block, so no step looks for its end.
    const int n = LeadingDigits(q);
    if (n == 0) return false;
    magnitude = DigitsValue(q, n);
    q += n;
    // Up to two more digits after a full word. Not guarded by a test for a
    // full word, which is as good as random: the first byte looked at stops it.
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
  tail = Append(tail, static_cast<std::int32_t>(
                          static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude)));
  p = q + 1;
  return true;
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

}  // namespace

void StartLoad(TLoader& loader, PNode& Header) {
  Header = NewNode<TNode>();
  Header->Value = 0;
  Header->Next = nullptr;
  loader = {Header, {TTokenState::Gap, false, 0}};
}

bool FeedLoad(TLoader& loader, std::string_view block) {
  // Held in locals while the block is read, so they stay in registers.
  TToken token = loader.Token;
  if (token.State == TTokenState::Ended) return false;
  PNode tail = loader.Tail;
  bool valid = true;

  if (block.empty()) {
    // The end of the input ends the token under way like a separator.
    if (token.State != TTokenState::Gap) {
      std::int32_t number;
      valid = EndToken(token, number);
      if (valid) loader.Tail = Append(tail, number);
    }
    loader.Token.State = TTokenState::Ended;
    CheckInOut(valid ? 0 : kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
    return false;
  }

  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  const auto* const end = p + block.size();
  while (p != end) {
    if (token.State == TTokenState::Gap && FastDecimal(p, end, tail)) continue;
    valid = Step(token, tail, *p++);
    if (!valid || token.State == TTokenState::Ended) break;
  }

  loader.Tail = tail;
  loader.Token = token;
  CheckInOut(valid ? 0 : kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
  return token.State != TTokenState::Ended;
}

void LoadFromBytes(PNode& Header, std::string_view bytes, std::span<const std::size_t> pieces) {
  TLoader loader;
  StartLoad(loader, Header);
  std::size_t next_piece = 0;
  std::string_view block;
  do {
    const std::size_t n = pieces.empty()
                              ? bytes.size()
                              : std::min(bytes.size(), pieces[next_piece++ % pieces.size()]);
    block = bytes.substr(0, n);
    bytes.remove_prefix(n);
  } while (FeedLoad(loader, block));
}

}  // namespace morvu::i32
