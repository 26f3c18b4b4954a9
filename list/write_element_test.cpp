// Elements written into the held buffer: formatted in place while there is
// room, through the checked statement when the buffer is about to fill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <climits>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "list/failure.h"
#include "list/std_output.h"
#include "tests/support/descriptors.h"
#include "tests/support/standard_streams.h"

namespace morvu {
namespace {

using test::MakePipe;
using test::OpenFile;
using test::ReadFile;
using test::TPipeEnds;
using test::TTempDir;
using test::TUniqueFd;

std::vector<std::int32_t> RandomValues(std::size_t count) {
  std::mt19937 random(99);
  std::vector<std::int32_t> values(count);
  for (auto& v : values) v = static_cast<std::int32_t>(random() >> (random() % 32));
  return values;
}

std::string Text(std::int32_t value) {
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + " ";
}

TEST(WriteElement, ManyElementsThroughAFileAreExactlyTheirText) {
  TTempDir dir;
  TUniqueFd file = OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  std::string expected;
  {
    test::TStandardOutputTo redirect(file.Get());
    for (std::int32_t v : RandomValues(300000)) {
      WriteElement(v);
      expected += Text(v);
    }
    CloseStandardOutput();
  }
  file.Release();  // closed by CloseStandardOutput
  EXPECT_EQ(ReadFile(dir.File("out")), expected);
}

constexpr std::size_t kBuffer = std::size_t{64} * 1024;

// Eight "1 " and then "-2147483648 " until the last of them ends exactly at
// the end of the buffer, where a room check off by one lets it pass unwritten.
std::vector<std::int32_t> ExactFill() {
  std::vector<std::int32_t> values(8, 1);
  values.resize(8 + (kBuffer - 16) / 12, INT32_MIN);
  values.push_back(1);
  return values;
}

struct TFillCase {
  const char* Name;
  std::vector<std::int32_t> Values;
};
void PrintTo(const TFillCase& c, std::ostream* os) {
  *os << c.Name;
}

class TheElementThatFillsTheBuffer : public testing::TestWithParam<TFillCase> {};

// A pipe whose reader has gone fails the write of the full buffer: the
// statement whose bytes fill it must be the one that raises.
TEST_P(TheElementThatFillsTheBuffer, Raises) {
  TPipeEnds pipe = MakePipe();
  pipe.Read.Reset();
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  std::size_t before = 0;
  std::size_t raised_at = 0;
  {
    test::TStandardOutputTo redirect(pipe.Write.Get());
    for (std::int32_t v : GetParam().Values) {
      try {
        WriteElement(v);
      } catch (const EInOutError& failure) {
        EXPECT_EQ(failure.Code(), 1000 + EPIPE);
        raised_at = before + Text(v).size();
        break;
      }
      before += Text(v).size();
    }
  }
  std::signal(SIGPIPE, previous);
  EXPECT_LT(before, kBuffer);
  EXPECT_GE(raised_at, kBuffer);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TheElementThatFillsTheBuffer,
                         testing::Values(TFillCase{"Random", RandomValues(100000)},
                                         TFillCase{"ExactFill", ExactFill()}),
                         [](const testing::TestParamInfo<TFillCase>& case_info) {
                           return std::string(case_info.param.Name);
                         });

}  // namespace
}  // namespace morvu
