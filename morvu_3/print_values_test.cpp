#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "morvu_3/print_values.h"
#include "morvu_3/test_list.h"
#include "morvu_3/test_names.h"
#include "tests/process.h"

namespace morvu::i32 {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct TPrintCase {
  std::vector<std::int32_t> Values;
  std::string Text;
  friend void PrintTo(const TPrintCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Values);
  }
};

class PrintTable : public testing::TestWithParam<TPrintCase> {};

TEST_P(PrintTable, WritesEachValueAndABlankWithNoLineBreak) {
  const TPrintCase& c = GetParam();
  test::TempDir dir;
  test::UniqueFd out = test::OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  ResetStandardOutput(out.Get());
  TestList list(c.Values, -1);
  PrintValues(list.Head);
  CloseStandardOutput();
  // Closed already unless something was written; nothing opened since.
  out.Reset();
  ResetStandardOutput(1);
  EXPECT_EQ(test::ReadFile(dir.File("out")), c.Text);
  EXPECT_EQ(list.Values(), c.Values);
}

const TPrintCase kPrints[] = {
    {{}, ""},
    {{3, -1, 1, 0, -7, 7}, "3 -1 1 0 -7 7 "},
    {{kMin, 2147483647}, "-2147483648 2147483647 "},
};
INSTANTIATE_TEST_SUITE_P(Lists, PrintTable, testing::ValuesIn(kPrints),
                         [](const auto& test) { return test::ValuesName(test.param.Values); });

}  // namespace
}  // namespace morvu::i32
