#include "morvu_3/print_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include "list/failure.h"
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

// Long lists fill the held buffer many times over. The printer formats
// straight into it while another element fits and hands the element that
// would fill it to the checked statement; the 12-byte values that end exactly
// at the buffer's end catch a room check that is off by one.
class LongPrint : public testing::Test {
 protected:
  static TValues RandomValues(std::size_t count) {
    std::mt19937 random(5);
    TValues values(count);
    for (auto& v : values) v = static_cast<std::int32_t>(random() >> (random() % 32));
    return values;
  }
  static TValues ExactFill() {
    TValues values(8, 1);
    values.resize(8 + (64 * 1024 - 16) / 12, kMin);
    values.push_back(1);
    return values;
  }
  static std::string Text(const TValues& values) {
    std::string text;
    for (std::int64_t v : values) {
      char digits[16];
      text.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
      text += ' ';
    }
    return text;
  }

  test::TTestHeap Heap;
  test::TNodeHeapScope Scope{&Heap};
};

TEST_F(LongPrint, AFileGetsExactlyTheText) {
  for (const TValues& values : {RandomValues(100000), ExactFill()}) {
    test::TTempDir dir;
    test::TUniqueFd out = test::CreateFile(dir.File("out"));
    PNode Head = test::MakeHeaderList<TNode>(values);
    {
      test::TStandardOutputTo redirect(out.Get());
      PrintValues(Head);
      CloseStandardOutput();
    }
    out.Release();  // closed by CloseStandardOutput
    EXPECT_EQ(test::ReadFile(dir.File("out")), Text(values));
  }
}

// The list ends with the element that fills the buffer: that statement writes
// it out, so the failure shows in PrintValues and not later at the close.
TEST_F(LongPrint, AFailedWriteOfTheFullBufferRaises) {
  test::TPipeEnds pipe = test::MakePipe();
  pipe.Read.Reset();
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  TValues values = ExactFill();
  values.pop_back();
  PNode Head = test::MakeHeaderList<TNode>(values);
  int code = 0;
  {
    test::TStandardOutputTo redirect(pipe.Write.Get());
    try {
      PrintValues(Head);
    } catch (const EInOutError& failure) {
      code = failure.Code();
    }
  }
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(code, 1000 + EPIPE);
}

}  // namespace
}  // namespace morvu::i32
