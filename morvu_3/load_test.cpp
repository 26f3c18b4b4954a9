/*
 * Runs byte strings through the loader and compares the list and the error code with what is
 * expected. Load passes the bytes whole, while LoadInPieces goes through StartLoad, FeedLoad and
 * FinishLoad to put block boundaries inside tokens. Both catch EInOutError and still read the
 * list, so the numbers ahead of a bad token are checked too. Nodes come from the arena of the
 * LoadTest fixture, which the allocation test wraps in a CountdownResource.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory_resource>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "list/platform.h"
#include "morvu_3/load_from_file.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// Fails the Nth allocation (counting from 1) and every one after it; 0 never.
class CountdownResource : public std::pmr::memory_resource {
 public:
  CountdownResource(std::pmr::memory_resource* upstream, int fail_at)
      : upstream_(upstream), fail_at_(fail_at) {}
  int Allocations() const { return allocations_; }

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    // Counted before the check, so a refused request is included and the count equals fail_at_
    // after the first failure.
    ++allocations_;
    if (fail_at_ != 0 && allocations_ >= fail_at_) throw std::bad_alloc();
    return upstream_->allocate(bytes, align);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t align) override {
    upstream_->deallocate(p, bytes, align);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  std::pmr::memory_resource* upstream_;
  int fail_at_;
  int allocations_ = 0;
};

// Every node of a test comes from an arena that goes with the fixture.
class LoadTest : public testing::Test {
 protected:
  // Relies on arena_ being declared before previous_: it exists when its address is installed, and
  // it outlives the destructor body that puts the old resource back.
  LoadTest() : previous_(SetNodeResource(&arena_)) {}
  ~LoadTest() override { SetNodeResource(previous_); }
  std::pmr::memory_resource* Arena() { return &arena_; }

 private:
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::memory_resource* previous_;
};

// What a load leaves behind. Equality takes in both fields, so an invalid token must give the
// right code and also keep exactly the numbers before it.
struct Loaded {
  std::vector<std::int32_t> values;
  int code = 0;  // of the EInOutError, 0 when none
  friend bool operator==(const Loaded&, const Loaded&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Loaded& l) {
    os << "{code " << l.code << ":";
    for (std::int32_t v : l.values) os << " " << v;
    return os << "}";
  }
};

std::vector<std::int32_t> ValuesOf(PNode head) {
  std::vector<std::int32_t> values;
  // A null head gives no values, the same as a header alone; callers that must tell the two apart
  // check the pointer themselves.
  if (head == nullptr) return values;
  for (PNode node = head->Next; node != nullptr; node = node->Next) values.push_back(node->Value);
  return values;
}

// Feeds `bytes` in pieces of the given sizes, cycling through them.
Loaded LoadInPieces(std::string_view bytes, const std::vector<std::size_t>& pieces) {
  // Declared outside the try block, so the list built before an error can still be read after it.
  PNode head = nullptr;
  Loaded loaded;
  try {
    TLoader loader;
    StartLoad(loader, head);
    std::size_t i = 0;
    bool more = true;
    while (more && !bytes.empty()) {
      // The last piece is cut to what is left: ten bytes with sizes {3, 1, 7} go in as 3, 1 and 6.
      // Sizes must be at least 1, as a 0 would take nothing off the bytes.
      std::size_t n = std::min(bytes.size(), pieces[i++ % pieces.size()]);
      more = FeedLoad(loader, bytes.data(), n);
      bytes.remove_prefix(n);
    }
    // A number that runs up to the last byte, like the 3 of "1 2 3", has no separator to end it,
    // so the end of input must be told. Once FeedLoad has returned false the load is over and this
    // call is left out.
    if (more) FinishLoad(loader);
  } catch (const EInOutError& e) {
    loaded.code = e.Code();
  }
  loaded.values = ValuesOf(head);
  return loaded;
}

Loaded Load(std::string_view bytes) {
  PNode head = nullptr;
  Loaded loaded;
  try {
    LoadFromBytes(head, bytes);
  } catch (const EInOutError& e) {
    loaded.code = e.Code();
  }
  // The header is expected even when the very first token is invalid.
  EXPECT_NE(head, nullptr);
  loaded.values = ValuesOf(head);
  return loaded;
}

Loaded Values(std::vector<std::int32_t> values) {
  return {std::move(values), 0};
}
Loaded Invalid(std::vector<std::int32_t> before = {}) {
  return {std::move(before), kCodeInvalidNumber};
}

struct TokenCase {
  std::string token;
  std::optional<std::int32_t> value;  // none: invalid
};

class TokenTable : public LoadTest, public testing::WithParamInterface<TokenCase> {};

// Each token alone, between separators, and split into two blocks at every
// point, so no state is lost across a block boundary.
TEST_P(TokenTable, ReadsTheValueOrFails106) {
  const TokenCase& c = GetParam();
  Loaded expected = c.value ? Values({*c.value}) : Invalid();
  EXPECT_EQ(Load(c.token), expected);
  EXPECT_EQ(Load(" \r\n" + c.token + "\r\n"), expected);
  // The end mark right behind a token must end it just as a separator does, whether the token is
  // valid or not.
  EXPECT_EQ(Load(c.token + "\x1a"), expected);
  for (std::size_t split = 1; split < c.token.size(); ++split) {
    // The second size is large enough for all the rest, so there are exactly two blocks: "0x1F"
    // split at 1 goes in as "0" and "x1F ". Tokens of one byte have no inner split and skip the
    // loop.
    EXPECT_EQ(LoadInPieces(c.token + " ", {split, c.token.size()}), expected) << "split " << split;
  }
}

// Decimal tokens are held to the signed 32-bit range, whereas hexadecimal ones are a 32-bit
// pattern: $FFFFFFFF is -1, and a minus negates it with wrapping, so -$FFFFFFFF is 1. More than 32
// significant bits fail, as in $100000000. The rows with bytes from 0x80 up matter where char is
// signed: there such a byte is negative, and a signed comparison with the blank would take it for
// a separator.
const TokenCase kTokens[] = {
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
INSTANTIATE_TEST_SUITE_P(Tokens, TokenTable, testing::ValuesIn(kTokens),
                         [](const auto& test) { return test::BytesName(test.param.token); });

struct ContentCase {
  const char* name;
  std::string content;
  Loaded expected;
};

class ContentTable : public LoadTest, public testing::WithParamInterface<ContentCase> {};

TEST_P(ContentTable, GivesOneElementPerNumber) {
  const ContentCase& c = GetParam();
  EXPECT_EQ(Load(c.content), c.expected);
  // Puts a block boundary behind every byte, so signs, prefixes and the end mark each arrive
  // alone.
  EXPECT_EQ(LoadInPieces(c.content, {1}), c.expected) << "one byte at a time";
  EXPECT_EQ(LoadInPieces(c.content, {3, 1, 7}), c.expected) << "uneven pieces";
}

using namespace std::string_literals;
// Some literals are written in two parts because a hex escape takes in every hex digit that
// follows: "\x1a8" would be one escape, not the end mark and an 8. The row with a NUL needs the s
// suffix, since a string made from a plain literal would stop at the NUL.
const ContentCase kContents[] = {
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
INSTANTIATE_TEST_SUITE_P(Contents, ContentTable, testing::ValuesIn(kContents),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LoadTest, EveryControlCharacterButTheEndMarkSeparates) {
  for (int c = 0; c <= 32; ++c) {
    // The end mark would stop the load after the 1, so it is left out here.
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
  // The same 256 KiB buffer goes in 400 times, 104857600 zeros in all, and each call must ask for
  // more. The number stays open across all the blocks until the 7 arrives.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(FeedLoad(loader, zeros.data(), zeros.size()));
  ASSERT_TRUE(FeedLoad(loader, "7", 1));
  FinishLoad(loader);
  EXPECT_EQ(ValuesOf(head), std::vector<std::int32_t>{7});
}

// The Nth allocation of the load fails, for every N: EOutOfMemory, with the
// list built so far intact.
TEST_F(LoadTest, ExhaustedHeapAtEveryAllocation) {
  const std::string content = "1 -2 $3\r\n4";
  const std::vector<std::int32_t> all = {1, -2, 3, 4};
  {
    // A limit of 0 refuses nothing; this run only counts, to confirm that the five rounds below
    // reach every allocation.
    CountdownResource counting(Arena(), 0);
    SetNodeResource(&counting);
    PNode head = nullptr;
    LoadFromBytes(head, content);
    SetNodeResource(Arena());
    ASSERT_EQ(counting.Allocations(), 5);  // the header and one node per number
  }
  for (int n = 1; n <= 5; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    // A new resource for each round, so that its count starts at 0.
    CountdownResource failing(Arena(), n);
    SetNodeResource(&failing);
    PNode head = nullptr;
    bool raised = false;
    try {
      LoadFromBytes(head, content);
    } catch (const EOutOfMemory& e) {
      raised = true;
      EXPECT_NE(e.Address(), nullptr);
      EXPECT_STREQ(e.what(), "Out of memory");
    }
    SetNodeResource(Arena());
    EXPECT_TRUE(raised);
    // Also shows that nothing more is asked for after the refusal.
    EXPECT_EQ(failing.Allocations(), n);
    if (n == 1) {
      // The refused request was the one for the header, so the caller's pointer is still null.
      EXPECT_EQ(head, nullptr);
    } else {
      ASSERT_NE(head, nullptr);
      // Of the n requests one was refused and one went to the header, which leaves n - 2 numbers:
      // with n = 4 the list is 1, -2.
      EXPECT_EQ(ValuesOf(head), std::vector<std::int32_t>(all.begin(), all.begin() + (n - 2)));
    }
  }
}

// Any list of values, written as random valid tokens with random separators,
// loads back as the same list, however the bytes are cut into blocks.
TEST_F(LoadTest, RoundTripOfRandomTokens) {
  // Codes 0 to 32 without 26 make 32 separators, the bound used wherever one is picked below.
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
    // Gives 0 to n - 1. n must not be 0, as n - 1 would wrap.
    auto below = [&](std::uint32_t n) {
      return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(rng);
    };
    // Mostly 0 to 2 leading zeros, but one time in four up to 79, for tokens much longer than
    // their value needs.
    auto zeros = [&] { return std::string(below(4) == 0 ? below(80) : below(3), '0'); };
    auto hex = [&](std::uint32_t pattern) {
      std::string digits;
      // The body runs at least once, so 0 becomes "0" and not an empty string, which would leave a
      // bare prefix. 31 gives F first, then 1 in front of it: "1F".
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
      // The random shift of 0 to 31 spreads the values over all lengths; unshifted draws would
      // nearly all have nine or ten digits. Apart from the special values, a negative one comes
      // only from a shift of 0.
      value = below(4) == 0 ? special[below(5)] : static_cast<std::int32_t>(rng() >> below(32));
      const auto bits = static_cast<std::uint32_t>(value);
      // Negated as unsigned because kMin has no positive counterpart: its magnitude comes out as
      // 2147483648.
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
          // The pattern is negated first so that the minus sign brings the value back: 1 is
          // written as -$FFFFFFFF and -1 as -$1.
          text += "-" + std::string(prefixes[below(5)]) + zeros() + hex(0u - bits);
          break;
      }
      // At least one separator, or two neighbouring tokens would run together.
      std::uint32_t gap = 1 + below(3);
      for (std::uint32_t i = 0; i < gap; ++i) text += separators[below(32)];
    }
    // The junk is no valid number, so the load succeeds only if reading stops at the end mark.
    if (below(2) == 0)
      text +=
          "\x1a"
          "junk";

    // The text is shown along with the seed because the standard distributions may draw
    // differently from one library to another, so a seed alone need not give the same text
    // elsewhere.
    SCOPED_TRACE("seed " + std::to_string(seed) + ", text " + testing::PrintToString(text));
    EXPECT_EQ(Load(text), Values(values));
    // The added 1 keeps each size above 0, as LoadInPieces needs.
    EXPECT_EQ(LoadInPieces(text, {1 + below(300), 1 + below(5), 1 + below(50)}), Values(values));
  }
}

}  // namespace
}  // namespace morvu::i32
