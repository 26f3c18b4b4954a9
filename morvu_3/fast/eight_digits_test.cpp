// The eight-byte routines count from the first character in memory, on either
// byte order. Every case here gives another result when the eight bytes are
// taken the other way round, so a build for a machine of the other order that
// loses the byte swap fails these tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "morvu_3/fast/eight_digits.h"
#include "tests/support/eight_bytes.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {
namespace {

using test::TEightBytes;

struct TLeadingCase {
  std::string Bytes;
  int Digits;
  friend void PrintTo(const TLeadingCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Bytes);
  }
};

class LeadingDigitsTable : public testing::TestWithParam<TLeadingCase> {};

TEST_P(LeadingDigitsTable, CountsTheDigitsFromTheFirstByte) {
  const TLeadingCase& c = GetParam();
  EXPECT_EQ(LeadingDigits(TEightBytes(c.Bytes).Get()), c.Digits);
}

using namespace std::string_literals;
const TLeadingCase kLeading[] = {
    {"12345678", 8},
    {"1234567 ", 7},
    {"-1234567", 0},
    {"12 45678", 2},
    {"123456x8", 6},
    {"0000000/", 7},  // just below '0'
    {"0000000:", 7},  // just above '9'
    {"9\xfa"
     "234567",
     1},  // a byte whose lane carries into the next
    {"\xff"
     "1234567",
     0},
    {"1\x00"
     "345678"s,
     1},
    {"42\r\n\r\n\r\n", 2},
};
INSTANTIATE_TEST_SUITE_P(Bytes, LeadingDigitsTable, testing::ValuesIn(kLeading),
                         [](const auto& test) { return test::BytesName(test.param.Bytes); });

// Every byte that is no digit, at every place among digits: the count stops
// there, whatever the byte's lane does to the lanes after it.
TEST(LeadingDigits, StopsAtEveryKindOfByteInEveryPlace) {
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9') continue;
    for (int at = 0; at < 8; ++at) {
      std::string bytes = "31415926";
      bytes[static_cast<std::size_t>(at)] = static_cast<char>(c);
      EXPECT_EQ(LeadingDigits(TEightBytes(bytes).Get()), at) << "byte " << c << " at " << at;
    }
  }
}

struct TValueCase {
  std::string Bytes;
  int Count;  // of digits taken from the first byte
  std::uint64_t Value;
  friend void PrintTo(const TValueCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Bytes) << ", first " << c.Count;
  }
};

class DigitsValueTable : public testing::TestWithParam<TValueCase> {};

TEST_P(DigitsValueTable, ReadsTheDigitsFromTheFirstByte) {
  const TValueCase& c = GetParam();
  EXPECT_EQ(DigitsValue(TEightBytes(c.Bytes).Get(), c.Count), c.Value);
}

const TValueCase kValues[] = {
    {"12345678", 8, 12345678},
    {"12345678", 7, 1234567},
    {"12345678", 6, 123456},
    {"12345678", 5, 12345},
    {"12345678", 4, 1234},
    {"12345678", 3, 123},
    {"12345678", 2, 12},
    {"12345678", 1, 1},
    {"99999999", 8, 99999999},
    {"00000001", 8, 1},
    {"10000000", 8, 10000000},
    // What follows the digits borrows when the zeros are taken off; it must
    // not reach them.
    {"1234\x00\xff/ "s, 4, 1234},
    {"7\x01\x01\x01\x01\x01\x01\x01", 1, 7},
};
INSTANTIATE_TEST_SUITE_P(Digits, DigitsValueTable, testing::ValuesIn(kValues),
                         [](const auto& test) {
                           return test::BytesName(test.param.Bytes) + "_First" +
                                  std::to_string(test.param.Count);
                         });

}  // namespace
}  // namespace morvu::i32
