#include "morvu_3/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "list/nodes/node_arena.h"
#include "list/platform/error_table.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/fast/fast_tier.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/loader_words.h"
#include "morvu_3/testing/loader_testing.h"
#include "morvu_3/testing/plain_reading.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {

namespace fast {
// The way's name in a failure line, not its byte.
void PrintTo(TLoadPath path, std::ostream* os);
}  // namespace fast

namespace {

using fast::TLoadPath;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using LoadTest = test::THeapTest;

// Every way this build has, the reference first. The AVX2 way's rows stand
// on every amd64 build and are skipped where the processor lacks it, so a log
// shows they did not run rather than running them on the SSE2 way.
std::vector<TLoadPath> Paths() {
  std::vector<TLoadPath> paths = {TLoadPath::Reference, TLoadPath::Words};
  if (loader::kHasChunks) paths.push_back(TLoadPath::Chunks);
  if (loader::kHasChunksAvx2) paths.push_back(TLoadPath::ChunksAvx2);
  return paths;
}

std::string PathName(TLoadPath path) {
  switch (path) {
    case TLoadPath::Reference:
      return "Reference";
    case TLoadPath::Words:
      return "Words";
    case TLoadPath::Chunks:
      return "Chunks";
    case TLoadPath::ChunksAvx2:
      return "ChunksAvx2";
  }
  return "Unknown";
}

// The fastest way of this machine: the one the choice falls back to when
// forced past it.
TLoadPath MachineLoad() {
  return ChooseWays(std::nullopt, TLoadPath::ChunksAvx2).Load;
}

bool MachineLacks(TLoadPath path) {
  return path > MachineLoad();
}
#define MORVU_SKIP_WHERE_MACHINE_LACKS(path)                                      \
  if (MachineLacks(path))                                                         \
  GTEST_SKIP() << "this processor has no AVX2: the " << PathName(path) << " way " \
               << "is not run here, and the SSE2 way is not run in its place"

// Says in the log which ways this machine runs.
class TMachineNote : public testing::Environment {
 public:
  void SetUp() override {
    const char* const avx2 = !loader::kHasChunksAvx2 ? "This build has no AVX2 way"
                             : kMachineFeatures.Avx2 ? "This processor has AVX2"
                                                     : "This processor has no AVX2";
    std::printf("%s; the loader reads with the %s way by default.\n", avx2,
                PathName(MachineLoad()).c_str());
  }
};
[[maybe_unused]] testing::Environment* const kMachineNote =
    testing::AddGlobalTestEnvironment(new TMachineNote);

// The bytes around a token or a content that let the way take it: the word
// way needs its reach behind a token's start, the chunk way a lead from the
// block's start and a chunk from the token on. Taken from the loader's own
// constants, so a change of a threshold moves the input with it.
std::string Room(TLoadPath path, std::string_view middle) {
  switch (path) {
    case TLoadPath::Reference:
      break;
    case TLoadPath::Words:
      return std::string(middle) + std::string(loader::kWordsReach, ' ');
    case TLoadPath::Chunks:
    case TLoadPath::ChunksAvx2:
      return std::string(loader::kChunkLead, ' ') + std::string(middle) +
             std::string(loader::kChunkBytes, '\n');
  }
  return std::string(middle);
}

struct TLoaded {
  std::vector<std::int32_t> Values;
  int Code = 0;  // of the EInOutError, 0 when none
  friend bool operator==(const TLoaded&, const TLoaded&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TLoaded& l) {
    os << "{code " << l.Code << ":";
    for (std::int32_t v : l.Values) os << " " << v;
    return os << "}";
  }
};

std::vector<std::int32_t> ValuesOf(PNode head) {
  std::vector<std::int32_t> values;
  if (head == nullptr) return values;
  for (PNode node = head->Next; node != nullptr; node = node->Next) values.push_back(node->Value);
  return values;
}

// Feeds `bytes` in pieces of the given sizes, cycling through them, by the
// ways up to `path`.
TLoaded LoadInPieces(std::string_view bytes, const std::vector<std::size_t>& pieces,
                     TLoadPath path = TLoadPath::Reference) {
  PNode head = nullptr;
  TLoaded loaded;
  try {
    LoadFromBytes(head, bytes, pieces, path);
  } catch (const EInOutError& e) {
    loaded.Code = e.Code();
  }
  loaded.Values = ValuesOf(head);
  return loaded;
}

TLoaded Load(std::string_view bytes, TLoadPath path = TLoadPath::Reference) {
  PNode head = nullptr;
  TLoaded loaded;
  try {
    LoadFromBytes(head, bytes, {}, path);
  } catch (const EInOutError& e) {
    loaded.Code = e.Code();
  }
  EXPECT_NE(head, nullptr);
  loaded.Values = ValuesOf(head);
  return loaded;
}

TLoaded Values(std::vector<std::int32_t> values) {
  return {std::move(values), 0};
}
TLoaded Invalid(std::vector<std::int32_t> before = {}) {
  return {std::move(before), kCodeInvalidNumber};
}

struct TTokenCase {
  std::string Token;
  std::optional<std::int32_t> Value;  // none: invalid
  friend void PrintTo(const TTokenCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Token);
  }
};

// Whether a fast way is meant to take `token` whole: an optional sign ("-"
// only, for the chunks) and one to ten decimal digits, of a value in range.
bool MeantFor(TLoadPath path, const TTokenCase& c) {
  std::string_view digits = c.Token;
  if (!digits.empty() && (digits[0] == '-' || (digits[0] == '+' && path == TLoadPath::Words)))
    digits.remove_prefix(1);
  const bool decimal = !digits.empty() && digits.size() <= 10 &&
                       digits.find_first_not_of("0123456789") == std::string_view::npos;
  return path != TLoadPath::Reference && decimal && c.Value.has_value();
}

// The way alone, on the token laid out as it needs: whether it took the token,
// and the value it appended then.
std::optional<std::int32_t> TakenBy(TLoadPath path, const std::string& token) {
  const std::string bytes = Room(path, token);
  const auto* const begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* const start = path >= TLoadPath::Chunks ? begin + loader::kChunkLead : begin;
  TNode header{0, nullptr};
  PNode tail = &header;
  bool took = false;
  if (path == TLoadPath::Words) {
    const unsigned char* p = start;
    std::int32_t number = 0;
    took = loader::DecimalInWords(p, end, number);
    if (took) tail = loader::Append(tail, number);
  }
#ifdef MORVU_LOADER_CHUNKS
  if (path == TLoadPath::Chunks) took = loader::TakeChunks(start, end, tail) != start;
#endif
#ifdef MORVU_LOADER_CHUNKS_AVX2
  if (path == TLoadPath::ChunksAvx2) took = loader::TakeChunksAvx2(start, end, tail) != start;
#endif
  if (!took || header.Next == nullptr) return std::nullopt;
  return header.Next->Value;
}

class TokenTable : public LoadTest,
                   public testing::WithParamInterface<std::tuple<TLoadPath, TTokenCase>> {};

// Each token alone, between separators, and split into two blocks at every
// point, so no state is lost across a block boundary; read with the ways up to
// the one the case names, and laid out so that way can take it.
TEST_P(TokenTable, ReadsTheValueOrFails106) {
  const auto& [path, c] = GetParam();
  MORVU_SKIP_WHERE_MACHINE_LACKS(path);
  TLoaded expected = c.Value ? Values({*c.Value}) : Invalid();
  EXPECT_EQ(Load(c.Token, path), expected);
  EXPECT_EQ(Load(" \r\n" + c.Token + "\r\n", path), expected);
  EXPECT_EQ(Load(c.Token + "\x1a", path), expected);
  EXPECT_EQ(Load(Room(path, c.Token), path), expected);
  {
    // From the node arena the fast ways carve nodes from a run of its blocks.
    TNodeArena arena;
    test::TNodeHeapScope from_runs(&arena);
    EXPECT_EQ(Load(Room(path, c.Token), path), expected) << "from the node arena";
  }
  for (std::size_t split = 1; split < c.Token.size(); ++split) {
    EXPECT_EQ(LoadInPieces(c.Token + " ", {split, c.Token.size()}, path), expected)
        << "split " << split;
  }
  // The way itself takes what it is meant for, with the right value, and
  // nothing else: a way that passed every token on would pass the rest.
  const std::optional<std::int32_t> taken = TakenBy(path, c.Token);
  if (MeantFor(path, c)) {
    EXPECT_EQ(taken, c.Value) << "not taken by the " << PathName(path) << " way";
  } else {
    EXPECT_EQ(taken, std::nullopt) << "taken by the " << PathName(path) << " way";
  }
}

const TTokenCase kTokens[] = {
    {"007", 7},
    {"+7", 7},
    {"-0", 0},
    {"0", 0},
    {"00", 0},
    {"-00", 0},
    {"2147483647", kMax},
    {"+2147483647", kMax},
    {"-2147483648", kMin},
    {"-0002147483648", kMin},
    // Eleven digits, a full word and three: too many for the word way, which
    // takes at most ten, even where the value fits.
    {"01234567890", 1234567890},
    {"-00000000007", -7},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"4294967296", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    {"$1F", 31},
    {"x1f", 31},
    {"X1F", 31},
    {"0x1F", 31},
    {"0X1f", 31},
    {"+$1F", 31},
    {"-$10", -16},
    {"$7FFFFFFF", kMax},
    {"$FFFFFFFF", -1},
    {"$80000000", kMin},
    {"-$80000000", kMin},
    {"-0x80000000", kMin},
    {"-$FFFFFFFF", 1},
    {"-$0", 0},
    {"$aBcDeF", 0xABCDEF},
    {"$0FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$FFFFFFFF0", std::nullopt},
    // A token is the whole run, however long; leading zeros are never split off.
    {std::string(33, '0') + "5", 5},
    {"-" + std::string(300, '0') + "2147483648", kMin},
    {"0x" + std::string(100, '0') + "FFFFFFFF", -1},
    {std::string(300, '0') + "x1", std::nullopt},
    {"12abc", std::nullopt},
    {"1.5", std::nullopt},
    {"1,5", std::nullopt},
    // The bytes just beyond the digits either way: no digit to any way.
    {"12:3", std::nullopt},
    {"12/3", std::nullopt},
    {"/1", std::nullopt},
    {"9:", std::nullopt},
    {"1e5", std::nullopt},
    {"5-", std::nullopt},
    {"--3", std::nullopt},
    {"+-3", std::nullopt},
    {"-+3", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-$", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"$+1F", std::nullopt},
    {"$-1F", std::nullopt},
    {"$$1", std::nullopt},
    {"0$1", std::nullopt},
    {"00x1F", std::nullopt},
    {"0x0x1", std::nullopt},
    {"$1G", std::nullopt},
    {"0xg", std::nullopt},
    {"A", std::nullopt},
    {"1A", std::nullopt},
    {"\x7f", std::nullopt},
    {"1\x80", std::nullopt},
    {"\xff", std::nullopt},
    {"\xef\xbb\xbf"
     "1",
     std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Tokens, TokenTable,
                         testing::Combine(testing::ValuesIn(Paths()), testing::ValuesIn(kTokens)),
                         [](const auto& test) {
                           return PathName(std::get<0>(test.param)) + "_" +
                                  test::BytesName(std::get<1>(test.param).Token);
                         });

struct TContentCase {
  const char* Name;
  std::string Content;
  TLoaded Expected;
  friend void PrintTo(const TContentCase& c, std::ostream* os) { *os << c.Name; }
};

class ContentTable : public LoadTest,
                     public testing::WithParamInterface<std::tuple<TLoadPath, TContentCase>> {};

TEST_P(ContentTable, GivesOneElementPerNumber) {
  const auto& [path, c] = GetParam();
  MORVU_SKIP_WHERE_MACHINE_LACKS(path);
  EXPECT_EQ(Load(c.Content, path), c.Expected);
  EXPECT_EQ(Load(Room(path, c.Content), path), c.Expected) << "laid out for the way";
  EXPECT_EQ(LoadInPieces(c.Content, {1}, path), c.Expected) << "one byte at a time";
  EXPECT_EQ(LoadInPieces(c.Content, {3, 1, 7}, path), c.Expected) << "uneven pieces";
}

using namespace std::string_literals;
const TContentCase kContents[] = {
    {"Empty", "", Values({})},
    {"NothingAfterLast", "1 2 3", Values({1, 2, 3})},
    {"LineBreakAfterLast", "1 2 3\r\n", Values({1, 2, 3})},
    {"OnePerLine", "1\n2\n3\n", Values({1, 2, 3})},
    {"SeparatorsOnly", "\r\n", Values({})},
    {"ManySeparators", " \t\r\n\f\v \n", Values({})},
    {"TabAndSign", "-5\t+7", Values({-5, 7})},
    {"HexForms", "$1F\r\nx1f\r\n0X1F", Values({31, 31, 31})},
    {"EndMarkEndsFile",
     "7\x1a"
     "8",
     Values({7})},
    {"EndMarkAfterBlank", "4 5 \x1a", Values({4, 5})},
    {"EndMarkFirst",
     "\x1a"
     "9",
     Values({})},
    {"EndMarkHidesMalformed", "1 2\x1a 12abc $", Values({1, 2})},
    {"EndMarkBetweenNumbers", "1 2\x1a 3 4", Values({1, 2})},
    {"EndMarkRightAfterNumber",
     "1 -2\x1a"
     "3",
     Values({1, -2})},
    {"ThirtyThreeZerosThenFive", std::string(33, '0') + "5", Values({5})},
    {"Limits", "2147483647 -2147483648 $FFFFFFFF -$80000000", Values({kMax, kMin, -1, kMin})},
    {"NulSeparates",
     "1\0"
     "2"s,
     Values({1, 2})},
    {"Malformed", "12abc", Invalid()},
    {"MalformedAfterValid", "5 12.5", Invalid({5})},
    {"PrefixAloneAtEnd", "1 2 x", Invalid({1, 2})},
    {"SignAloneBeforeEndMark", "1 -\x1a", Invalid({1})},
    {"OutOfRangeAfterValid", "1 2147483648 3", Invalid({1})},
    {"ByteOrderMark",
     "\xef\xbb\xbf"
     "1 2\r\n",
     Invalid()},
};
INSTANTIATE_TEST_SUITE_P(Contents, ContentTable,
                         testing::Combine(testing::ValuesIn(Paths()), testing::ValuesIn(kContents)),
                         [](const auto& test) {
                           return PathName(std::get<0>(test.param)) + "_" +
                                  std::get<1>(test.param).Name;
                         });

TEST_F(LoadTest, EveryControlCharacterButTheEndMarkSeparates) {
  for (int c = 0; c <= 32; ++c) {
    if (c == 26) continue;
    std::string content = "1" + std::string(1, static_cast<char>(c)) + "-2";
    EXPECT_EQ(Load(content), Values({1, -2})) << "code " << c;
  }
}

TEST_F(LoadTest, OneHundredMegabytesOfZerosThenSevenIsOneNumber) {
  std::string zeros(std::size_t{256} * 1024, '0');
  PNode head = nullptr;
  TLoader loader;
  StartLoad(loader, head);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(FeedLoad(loader, zeros));
  ASSERT_TRUE(FeedLoad(loader, "7"));
  EXPECT_FALSE(FeedLoad(loader, {}));
  EXPECT_EQ(ValuesOf(head), std::vector<std::int32_t>{7});
}

// The Nth allocation of the load fails, for every N: EOutOfMemory, with the
// list built so far intact.
TEST_F(LoadTest, ExhaustedHeapAtEveryAllocation) {
  const std::string content = "1 -2 $3\r\n4";
  const std::vector<std::int32_t> all = {1, -2, 3, 4};
  PNode head = nullptr;
  const int allocations = test::FailsAtEveryAllocation(
      [&] { head = nullptr; }, [&] { LoadFromBytes(head, content); },
      [&](int n) {
        if (n == 1) {
          EXPECT_EQ(head, nullptr);
        } else {
          ASSERT_NE(head, nullptr);
          EXPECT_EQ(ValuesOf(head), std::vector<std::int32_t>(all.begin(), all.begin() + (n - 2)));
        }
      });
  EXPECT_EQ(allocations, 5);  // the header and one node per number
}

class LoadPath : public LoadTest, public testing::WithParamInterface<TLoadPath> {
 protected:
  void SetUp() override {
    LoadTest::SetUp();
    MORVU_SKIP_WHERE_MACHINE_LACKS(GetParam());
  }
};

// Plain decimal numbers with gaps of more than one byte, as in a text file
// with CR LF line ends, starting at every offset of a chunk: where a chunk
// ends inside a gap or a number, the next one must begin exactly where the
// last number taken left off. Also from the node arena, and against the plain
// reading.
TEST_P(LoadPath, PlainDecimalsWithWideGapsAtEveryOffset) {
  std::mt19937 rng(7);
  const char* const gaps[] = {"\r\n", "\r\n", " \t", "\r\n\r\n", "   "};
  std::string numbers;
  std::vector<std::int32_t> values(3000);
  for (std::int32_t& value : values) {
    value = static_cast<std::int32_t>(rng() >> (rng() % 32));
    numbers += std::to_string(value) + gaps[rng() % 5];
  }
  for (std::size_t offset = 0; offset < 2 * static_cast<std::size_t>(loader::kChunkBytes);
       ++offset) {
    SCOPED_TRACE("offset " + std::to_string(offset));
    const std::string text = std::string(offset, ' ') + numbers;
    EXPECT_EQ(Load(text, GetParam()), Values(values));
    const TPlainReading plain = ReadPlainly(text);
    EXPECT_EQ(Load(text, GetParam()), (TLoaded{plain.Values, plain.Code}));
    TNodeArena arena;
    test::TNodeHeapScope from_runs(&arena);
    EXPECT_EQ(Load(text, GetParam()), Values(values)) << "from the node arena";
  }
}

// Any list of values, written as random valid tokens with random separators,
// loads back as the same list, however the bytes are cut into blocks.
TEST_P(LoadPath, RoundTripOfRandomTokens) {
  const std::string separators = [] {
    std::string s;
    for (int c = 0; c <= 32; ++c) {
      if (c != 26) s += static_cast<char>(c);
    }
    return s;
  }();
  const char* const prefixes[] = {"$", "x", "X", "0x", "0X"};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    auto below = [&](std::uint32_t n) {
      return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    };
    auto zeros = [&] { return std::string(below(4) == 0 ? below(80) : below(3), '0'); };
    auto hex = [&](std::uint32_t pattern) {
      std::string digits;
      do {
        digits.insert(digits.begin(), "0123456789ABCDEF"[pattern % 16]);
        pattern /= 16;
      } while (pattern != 0);
      for (char& d : digits) {
        if (d >= 'A' && below(2) == 0) d = static_cast<char>(d - 'A' + 'a');
      }
      return digits;
    };

    std::vector<std::int32_t> values(below(200));
    std::string text = below(2) == 0 ? "" : std::string(1, separators[below(32)]);
    for (std::int32_t& value : values) {
      const std::int32_t special[] = {0, 1, -1, kMin, kMax};
      value = below(4) == 0 ? special[below(5)] : static_cast<std::int32_t>(rng() >> below(32));
      const auto bits = static_cast<std::uint32_t>(value);
      const std::uint32_t magnitude = value < 0 ? 0u - bits : bits;
      switch (below(3)) {
        case 0:  // decimal
          text += value < 0 ? "-" : below(2) == 0 ? "+" : "";
          text += zeros() + std::to_string(magnitude);
          break;
        case 1:  // hexadecimal pattern
          text +=
              (below(2) == 0 ? "+" : "") + std::string(prefixes[below(5)]) + zeros() + hex(bits);
          break;
        default:  // negated hexadecimal, wrapping
          text += "-" + std::string(prefixes[below(5)]) + zeros() + hex(0u - bits);
          break;
      }
      std::uint32_t gap = 1 + below(3);
      for (std::uint32_t i = 0; i < gap; ++i) text += separators[below(32)];
    }
    if (below(2) == 0)
      text +=
          "\x1a"
          "junk";

    SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + testing::PrintToString(text));
    EXPECT_EQ(Load(text, GetParam()), Values(values));
    EXPECT_EQ(LoadInPieces(text, {1 + below(300), 1 + below(5), 1 + below(50)}, GetParam()),
              Values(values));
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LoadPath, testing::ValuesIn(Paths()),
                         [](const auto& test) { return PathName(test.param); });

}  // namespace

namespace fast {
void PrintTo(TLoadPath path, std::ostream* os) {
  *os << PathName(path);
}
}  // namespace fast

}  // namespace morvu::i32
