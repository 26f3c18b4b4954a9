#include "morvu_3/loader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "list/error_table.h"
#include "list/failure.h"
#include "list/node_heap.h"
#include "morvu_3/eight_digits.h"
#include "morvu_3/lane_steps.h"

// On amd64 (and wherever else SSE2 is on), 64 bytes at a time: see FastChunks.
#if defined(__SSE2__)
#include <emmintrin.h>
#define MORVU_LOADER_CHUNKS 1
#endif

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

#ifdef MORVU_LOADER_CHUNKS

// What the 64 bytes of a chunk are, one bit per byte, the first byte lowest.
struct TChunkBits {
  std::uint64_t Separator;  // 0 to 32 but 26
  std::uint64_t Digit;
  std::uint64_t Minus;
};

inline std::uint64_t LaneBits(__m128i lanes, std::size_t quarter) {
  return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes))} << (16 * quarter);
}

inline __m128i Load16(const unsigned char* at) {
  __m128i lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

// Bytes 0 to 32 but the end mark: a byte at most 32 is its own minimum with 32.
inline __m128i SeparatorLanes(__m128i bytes) {
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(32)), bytes);
  return _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(26)), low);
}

inline TChunkBits Classify(const unsigned char* chunk) {
  TChunkBits bits{0, 0, 0};
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    const __m128i bytes = Load16(chunk + 16 * quarter);
    bits.Separator |= LaneBits(SeparatorLanes(bytes), quarter);
    // Adding 0x50 takes '0'..'9' to the ten lowest signed bytes, -128..-119.
    const __m128i shifted = _mm_add_epi8(bytes, _mm_set1_epi8(0x50));
    bits.Digit |= LaneBits(_mm_cmplt_epi8(shifted, _mm_set1_epi8(-118)), quarter);
    bits.Minus |= LaneBits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-')), quarter);
  }
  return bits;
}

// Whether all 64 bytes at `chunk` are separators, in fewer steps than Classify.
inline bool AllSeparators(const unsigned char* chunk) {
  __m128i all = SeparatorLanes(Load16(chunk));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 16)));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 32)));
  all = _mm_and_si128(all, SeparatorLanes(Load16(chunk + 48)));
  return _mm_movemask_epi8(all) == 0xFFFF;
}

// By the number n of a token's digits: the digit lanes of the eight bytes
// that end with its last digit, with 0x0F for each digit (every lane from
// eight digits on); what pushes a token of no digit, or of more than ten, past
// every bound, so it goes the byte-at-a-time way; and the two lanes before
// the eight, for a ninth and a tenth digit. One table, so one register points
// at all three.
constexpr std::size_t kMaxChunkToken = 64;
struct TDigitLanes {
  std::array<std::uint64_t, kMaxChunkToken> Low;
  std::array<std::uint64_t, kMaxChunkToken> OutOfReach;
  std::array<std::uint16_t, kMaxChunkToken> High;
};
constexpr TDigitLanes kDigitLanes = [] {
  TDigitLanes table{};
  for (std::size_t n = 1; n < kMaxChunkToken; ++n) {
    table.Low[n] = n >= 8 ? 0x0F * kEachByte : (0x0F * kEachByte) << (8 * (8 - n));
  }
  for (std::size_t n = 0; n < kMaxChunkToken; ++n) {
    table.OutOfReach[n] = n == 0 || n > 10 ? std::uint64_t{1} << 40 : 0;
  }
  table.High[9] = 0x0F00;
  table.High[10] = 0x0F0F;
  return table;
}();

// The value of eight lanes of digit values, the first lane the most
// significant: pairs, then groups of four, then all eight, by multiplying.
inline std::uint64_t EightLanesValue(std::uint64_t lanes) {
  lanes = (lanes * kLaneSteps.PairUp) >> 8;
  lanes = ((lanes & kLaneSteps.Pairs) * kLaneSteps.QuadUp) >> 16;
  return ((lanes & kLaneSteps.Quads) * kLaneSteps.OctUp) >> 32;
}

// The magnitude of the n digits that end just before `term`, n from 0 to 63;
// above 2^32 when n is 0 or above 10. Reads the ten bytes before `term`.
inline std::uint64_t ChunkMagnitude(const unsigned char* term, std::size_t n) {
  std::uint64_t low;
  std::memcpy(&low, term - 8, sizeof low);
  std::uint16_t high;
  std::memcpy(&high, term - 10, sizeof high);
  const std::uint32_t high_lanes = high & kDigitLanes.High[n];
  const std::uint64_t high_pair = ((high_lanes * kLaneSteps.PairUp) >> 8) & 0xFF;
  return EightLanesValue(low & kDigitLanes.Low[n]) + high_pair * kLaneSteps.HighPair +
         kDigitLanes.OutOfReach[n];
}

// Where the chunk loop puts its numbers.
//
// From the node arena's run, the cursor in a register. A chunk holds at most
// 32 numbers, so a run of 32 blocks is checked for once per chunk.
struct TRunAppender {
  char* Next;
  char* End;
  PNode Tail;
  [[nodiscard]] bool HasRoomForAChunk() const {
    return End - Next >= static_cast<std::ptrdiff_t>(32 * TNodeArena::kBlockSize);
  }
  void operator()(std::int32_t number) {
    const auto node = static_cast<PNode>(static_cast<void*>(Next));
    MORVU_UNPOISON(node, TNodeArena::kBlockSize);
    Next += TNodeArena::kBlockSize;
    node->Value = number;
    Tail->Next = node;
    Tail = node;
  }
};

// From any other resource, one node at a time.
struct THeapAppender {
  PNode Tail;
  [[nodiscard]] bool HasRoomForAChunk() const { return Tail != nullptr; }
  void operator()(std::int32_t number) { Tail = Append(Tail, number); }
};

// The common case 64 bytes at a time, between tokens with `p` at least 16
// bytes into the block: each chunk of 64 bytes is classified once, and every
// token that starts and ends in it is taken from the bits: its start, its end
// (the separator after it), whether it begins with "-", and whether any byte
// of it is neither a digit nor that sign. The value comes from the eight and
// then two bytes before its end, with no loop over its bytes. A chunk of
// separators only goes by in a few steps. Returns where it stopped, again
// between tokens: at the block's last 64 bytes, or at a token it does not
// take (a "+", a prefix, a letter, more than ten digits, a value beyond the
// bounds, the end mark), which the byte-at-a-time step then reads.
// A function of its own, so that its loop gets the registers to itself.
template <class TAppender>
[[gnu::noinline]] const unsigned char* FastChunks(const unsigned char* p, const unsigned char* end,
                                                  TAppender& appender) {
  // A copy, so that no store of a node can be a store to it.
  TAppender append = appender;
  while (end - p >= 64 && append.HasRoomForAChunk()) {
    const TChunkBits bits = Classify(p);
    if (bits.Separator == ~std::uint64_t{0}) {
      do p += 64;
      while (end - p >= 64 && AllSeparators(p));
      continue;
    }
    // Bit 63 stands in for the end of a token that runs past the chunk, and
    // for an odd byte there, so neither count below meets an empty mask.
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const std::uint64_t token = ~bits.Separator;
    const std::uint64_t starts = token & ~(token << 1);
    std::uint64_t ends = (bits.Separator & (token << 1)) | kLast;
    const std::uint64_t odd = (token & ~bits.Digit & ~(bits.Minus & starts)) | kLast;
    const auto first_odd = static_cast<unsigned>(__builtin_ctzll(odd));
    std::uint64_t left = starts;
    const unsigned char* resume = p + 64;
    while (left != 0) {
      const auto start = static_cast<unsigned>(__builtin_ctzll(left));
      left &= left - 1;
      const auto stop = static_cast<unsigned>(__builtin_ctzll(ends));
      ends &= ends - 1;
      if (stop >= first_odd) {
        // An odd byte, or the chunk's end, before the token's end: the token
        // begins the next chunk, and one it begins goes to the step.
        if (start == 0) {
          appender = append;
          return p;
        }
        resume = p + start;
        break;
      }
      const std::uint64_t negative = p[start] == '-' ? 1 : 0;
      const std::uint64_t magnitude = ChunkMagnitude(p + stop, stop - start - negative);
      // In range exactly when it fits 32 bits.
      const auto value = static_cast<std::int64_t>(negative != 0 ? 0 - magnitude : magnitude);
      const auto number = static_cast<std::int32_t>(value);
      if (number != value) {
        appender = append;
        return p + start;
      }
      append(number);
    }
    p = resume;
  }
  appender = append;
  return p;
}

#endif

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

  const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
  const auto* p = begin;
  const auto* const end = p + block.size();
  while (p != end) {
    if (token.State == TTokenState::Gap) {
#ifdef MORVU_LOADER_CHUNKS
      // The chunks read up to ten bytes before a token's end, so the block's
      // first sixteen bytes go the byte-at-a-time way.
      while (p - begin < 16 && p != end && kClassOf[*p] == TClass::Separator) ++p;
      if (p - begin >= 16 && end - p >= 64) {
        if (TNodeArena* arena = ActiveArena) {
          const TNodeArena::TRun run = arena->TakeRun();
          TRunAppender append{run.Next, run.End, tail};
          p = FastChunks(p, end, append);
          tail = append.Tail;
          tail->Next = nullptr;
          arena->ReturnRun(append.Next);
        } else {
          THeapAppender append{tail};
          p = FastChunks(p, end, append);
          tail = append.Tail;
        }
      }
#endif
      while (p != end && kClassOf[*p] == TClass::Separator) ++p;
      if (p == end) break;
      if (FastDecimal(p, end, tail)) continue;
    }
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
