#include "morvu_3/load_from_file.h"

#include <array>
#include <bit>
#include <cstring>

#include "list/platform.h"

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
inline bool EndToken(TTokenState state, bool negative, std::uint64_t magnitude,
                     std::int32_t& number) {
  switch (state) {
    case TTokenState::Zero:
      number = 0;
      return true;
    case TTokenState::Decimal:
      if (!negative && magnitude == kMaxDecimalMagnitude) return false;
      break;
    case TTokenState::Hex:
      break;
    default:
      return false;  // a sign or a prefix standing alone
  }
  // Negation wraps at 32 bits, so -$80000000 and -$FFFFFFFF have values too.
  number =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
  return true;
}

[[gnu::always_inline]] inline PNode Append(PNode tail, std::int32_t number) {
  PNode node = NewNode<TNode>();
  node->Value = number;
  node->Next = nullptr;
  tail->Next = node;
  return node;
}

// Eight bytes at a time. Both need the eight bytes at `q` to be readable.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;

// How many of the eight bytes at `q`, from the first, are decimal digits.
inline int LeadingDigits(const unsigned char* q) {
  std::uint64_t chunk;
  std::memcpy(&chunk, q, 8);
  // A byte is a digit when it and the byte plus 6 both lie in 0x30..0x3F. A
  // carry out of a byte above 0xF9 only spoils the byte after it, which comes
  // after a non-digit and so no longer counts.
  std::uint64_t odd = ((chunk & 0xF0 * kEachByte) ^ 0x30 * kEachByte) |
                      (((chunk + 0x06 * kEachByte) & 0xF0 * kEachByte) ^ 0x30 * kEachByte);
  std::uint64_t nonzero = (((odd & 0x7F * kEachByte) + 0x7F * kEachByte) | odd) & 0x80 * kEachByte;
  return nonzero == 0 ? 8 : std::countr_zero(nonzero) / 8;
}

// The value of the `n` digits (1 to 8) at `q`.
inline std::uint64_t DigitsValue(const unsigned char* q, int n) {
  std::uint64_t chunk;
  std::memcpy(&chunk, q, 8);
  // The first character is the lowest byte; shifting the digits to the top
  // leaves zeros, leading zeros of the number, below them.
  chunk = (chunk - 0x30 * kEachByte) << (8 * (8 - n));
  chunk = chunk * 10 + (chunk >> 8);
  return (((chunk & 0x000000FF000000FF) * (100 + (1000000ull << 32))) +
          (((chunk >> 16) & 0x000000FF000000FF) * (1 + (10000ull << 32)))) >>
         32;
}

// The common case in one go: at a token's start, an optional sign and at most
// ten decimal digits, ended by a separator in this block. On success appends
// the number, moves `p` past the separator and returns true; anything else
// (a prefix, a letter, a long run of zeros, the end mark, the block's end)
// returns false with `p` unmoved, for the full tokenizer to take.
[[gnu::always_inline]] inline bool FastDecimal(const unsigned char*& p, const unsigned char* end,
                                               PNode& tail) {
  const unsigned char* q = p;
  bool negative = *q == '-';
  if (negative || *q == '+') ++q;
  const unsigned char* digits = q;
  std::uint64_t magnitude = 0;
  if (end - q >= 16) {
    const int n = LeadingDigits(q);
    if (n == 0) return false;
    magnitude = DigitsValue(q, n);
    q += n;
  }
  while (q != end && q - digits < 10) {
    const unsigned digit = static_cast<unsigned>(*q) - '0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
    ++q;
  }
  if (q == digits || q == end || kClassOf[*q] != TClass::Separator) return false;
  if (magnitude > (negative ? kMaxDecimalMagnitude : kMaxDecimalMagnitude - 1)) return false;
  tail = Append(tail, static_cast<std::int32_t>(
                          static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude)));
  p = q + 1;
  return true;
}

}  // namespace

void StartLoad(TLoader& loader, PNode& Head) {
  Head = NewNode<TNode>();
  Head->Value = 0;
  Head->Next = nullptr;
  loader = {Head, TTokenState::Gap, false, 0};
}

bool FeedLoad(TLoader& loader, const char* data, std::size_t size) {
  TTokenState state = loader.State;
  if (state == TTokenState::Ended) return false;
  bool negative = loader.Negative;
  std::uint64_t magnitude = loader.Accumulated;
  PNode tail = loader.Tail;
  bool valid = true;

  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* const end = p + size;
  while (p != end) {
    if (state == TTokenState::Gap) {
      const auto* q = p;
      if (FastDecimal(q, end, tail)) {
        p = q;
        continue;
      }
    }
    const unsigned char c = *p++;
    const TClass cls = kClassOf[c];
    if (cls == TClass::Separator || cls == TClass::EndMark) {
      if (state != TTokenState::Gap) {
        std::int32_t number;
        if (!EndToken(state, negative, magnitude, number)) {
          valid = false;
          break;
        }
        tail = Append(tail, number);
        state = TTokenState::Gap;
      }
      if (cls == TClass::EndMark) {
        state = TTokenState::Ended;
        break;
      }
      continue;
    }
    const std::uint8_t digit = kDigitOf[c];
    switch (state) {
      case TTokenState::Gap:
        negative = false;
        magnitude = 0;
        if (cls == TClass::Plus || cls == TClass::Minus) {
          negative = cls == TClass::Minus;
          state = TTokenState::Sign;
          continue;
        }
        [[fallthrough]];
      case TTokenState::Sign:
        if (cls == TClass::Zero) {
          state = TTokenState::Zero;
        } else if (cls == TClass::Digit) {
          magnitude = digit;
          state = TTokenState::Decimal;
        } else if (cls == TClass::Dollar || cls == TClass::LetterX) {
          state = TTokenState::HexPrefix;
        } else {
          valid = false;
        }
        break;
      case TTokenState::Zero:
        if (cls == TClass::Zero || cls == TClass::Digit) {
          magnitude = digit;
          state = TTokenState::Decimal;
        } else if (cls == TClass::LetterX) {
          state = TTokenState::HexPrefix;
        } else {
          valid = false;
        }
        break;
      case TTokenState::Decimal:
        magnitude = magnitude * 10 + digit;
        valid = (cls == TClass::Zero || cls == TClass::Digit) && magnitude <= kMaxDecimalMagnitude;
        break;
      case TTokenState::HexPrefix:
      case TTokenState::Hex:
        magnitude = magnitude * 16 + digit;
        valid = (cls == TClass::Zero || cls == TClass::Digit || cls == TClass::HexLetter) &&
                magnitude <= kMaxHexPattern;
        state = TTokenState::Hex;
        break;
      case TTokenState::Ended:
        break;
    }
    if (!valid) break;
  }

  loader.Tail = tail;
  loader.State = state;
  loader.Negative = negative;
  loader.Accumulated = magnitude;
  if (!valid) RaiseInOutError(kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
  return state != TTokenState::Ended;
}

void FinishLoad(TLoader& loader) {
  TTokenState state = loader.State;
  if (state == TTokenState::Gap || state == TTokenState::Ended) return;
  std::int32_t number;
  if (!EndToken(state, loader.Negative, loader.Accumulated, number)) {
    RaiseInOutError(kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
  }
  loader.Tail = Append(loader.Tail, number);
  loader.State = TTokenState::Gap;
}

void LoadFromBytes(PNode& Head, std::string_view bytes) {
  TLoader loader;
  StartLoad(loader, Head);
  if (FeedLoad(loader, bytes.data(), bytes.size())) FinishLoad(loader);
}

namespace {

// Each of these stands for one checked statement on the file.

[[gnu::noinline]] TFile OpenInput() {
  TFile file;
  if (int code = OpenFileForReading(kInputFileName, file)) {
    RaiseInOutError(code, MORVU_CALLER_ADDRESS());
  }
  return file;
}

[[gnu::noinline]] std::size_t ReadInput(TFile file, char* block, std::size_t size) {
  std::size_t n = 0;
  if (int code = ReadFile(file, block, size, n)) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
  return n;
}

[[gnu::noinline]] void CloseInput(TFile file) {
  if (int code = CloseFile(file)) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
}

// Static, so the load's memory is fixed before it starts.
alignas(64) char block[256 * 1024];

}  // namespace

void LoadFromFile(PNode& Head) {
  TFile file = OpenInput();
  TLoader loader;
  StartLoad(loader, Head);
  for (;;) {
    std::size_t n = ReadInput(file, block, sizeof block);
    if (n == 0) {
      FinishLoad(loader);
      break;
    }
    if (!FeedLoad(loader, block, n)) break;
  }
  CloseInput(file);
}

}  // namespace morvu::i32
