#include "list/format/element_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace morvu {
namespace {

std::string Expected(std::int32_t value) {
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + " ";
}

using TFormat = char* (*)(char*, std::int32_t) noexcept;

// Each way of forming the element this machine has, held to the standard
// library's conversion (Expected); FormatElement is one of them, and the
// other machines' way is checked here too.
const TFormat kFormats[] = {
    element_format::InWords,
#ifdef MORVU_ELEMENT_IN_PAIRS
    element_format::InPairs,
#endif
};

// Formats into the middle of a guarded buffer: the text must match to_chars
// and no byte beyond kMaxElementChars may change.
void ExpectFormats(std::int32_t value) {
  for (TFormat format : kFormats) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    char* end = format(buffer + 8, value);
    ASSERT_EQ(std::string(buffer + 8, end), Expected(value)) << value;
    for (std::size_t i = 0; i < sizeof buffer; ++i) {
      if (i < 8 || i >= 8 + kMaxElementChars) {
        ASSERT_EQ(buffer[i], '#') << value << " at " << i;
      }
    }
  }
}

TEST(ElementFormat, DecimalThenOneBlank) {
  struct TCase {
    std::int32_t Value;
    const char* Text;
  };
  const TCase cases[] = {
      {-50, "-50 "},
      {-5, "-5 "},
      {0, "0 "},
      {7, "7 "},
      {50, "50 "},
      {127, "127 "},
      {-128, "-128 "},
      {INT32_MAX, "2147483647 "},
      {INT32_MIN, "-2147483648 "},
  };
  for (const TCase& c : cases) {
    char text[kMaxElementChars];
    char* end = FormatElement(text, c.Value);
    EXPECT_EQ(std::string(text, end), c.Text);
  }
}

TEST(ElementFormat, EveryLengthAndItsEdges) {
  std::vector<std::int64_t> edges = {0, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1, 2 * power, 9 * power, 10 * power - 1}) {
      edges.push_back(v);
      edges.push_back(-v);
    }
  }
  for (std::int64_t v : edges) {
    if (v >= std::numeric_limits<std::int32_t>::min() &&
        v <= std::numeric_limits<std::int32_t>::max()) {
      ExpectFormats(static_cast<std::int32_t>(v));
    }
  }
}

TEST(ElementFormat, AllSmallValues) {
  for (std::int32_t v = -1100000; v <= 1100000; ++v) ExpectFormats(v);
}

TEST(ElementFormat, RandomValuesOfEveryMagnitude) {
  std::mt19937 random(12345);
  for (int i = 0; i < 2000000; ++i) {
    // A random bit width first, so short and long values are equally common.
    std::uint32_t bits = static_cast<std::uint32_t>(random() >> (random() % 32));
    ExpectFormats(static_cast<std::int32_t>(bits));
  }
}

}  // namespace
}  // namespace morvu
