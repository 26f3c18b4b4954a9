#include "morvu_3/print_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "tests/support/descriptors.h"
#include "tests/support/node_heap_fixture.h"
#include "tests/support/standard_streams.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {
namespace {

using test::TValues;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

struct TPrintCase {
  TValues Values;
  std::string Text;
};
void PrintTo(const TPrintCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.Values);
}
std::string CaseName(const testing::TestParamInfo<TPrintCase>& info) {
  return test::ValuesName(info.param.Values);
}

class PrintTable : public testing::TestWithParam<TPrintCase> {
 protected:
  test::TTestHeap Heap;
  test::TNodeHeapScope Scope{&Heap};
};

TEST_P(PrintTable, WritesEachValueAndABlankWithNoLineBreak) {
  const TPrintCase& c = GetParam();
  test::TTempDir dir;
  test::TUniqueFd out = test::CreateFile(dir.File("out"));
  PNode Head = test::MakeHeaderList<TNode>(c.Values, -1);
  {
    test::TStandardOutputTo redirect(out.Get());
    PrintValues(Head);
    CloseStandardOutput();
  }
  // Closed already unless something was written; nothing opened since.
  out.Reset();
  EXPECT_EQ(test::ReadFile(dir.File("out")), c.Text);
  EXPECT_EQ(test::ListValues(Head->Next), c.Values);
}

const TPrintCase kPrints[] = {
    {{}, ""},
    {{3, -1, 1, 0, -7, 7}, "3 -1 1 0 -7 7 "},
    {{kMin, kMax}, "-2147483648 2147483647 "},
};
INSTANTIATE_TEST_SUITE_P(Lists, PrintTable, testing::ValuesIn(kPrints), CaseName);

}  // namespace
}  // namespace morvu::i32
