// Elements written into the held buffer one at a time: formatted in place
// while there is room, through the checked statement when the buffer is
// about to fill. morvu_3's printers, which fill the room a run of elements at
// a time, are tested beside them (morvu_3/print_values_test.cpp).
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ostream>
#include <string>

#include "list/runtime/failure.h"
#include "list/runtime/std_output.h"
#include "tests/support/descriptors.h"
#include "tests/support/held_output.h"
#include "tests/support/standard_streams.h"

namespace morvu {
namespace {

using test::MakePipe;
using test::TPipeEnds;
using test::TValues;

TEST(WriteElement, ManyElementsThroughAFileAreExactlyTheirText) {
  const TValues values = test::RandomValues(300000);
  EXPECT_EQ(test::CaptureOutput([&] {
              for (std::int64_t v : values) WriteElement(static_cast<std::int32_t>(v));
            }),
            test::ElementsText(values));
}

struct TFillCase {
  const char* Name;
  TValues Values;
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
    for (std::int64_t v : GetParam().Values) {
      try {
        WriteElement(static_cast<std::int32_t>(v));
      } catch (const EInOutError& failure) {
        EXPECT_EQ(failure.Code(), 1000 + EPIPE);
        raised_at = before + test::ElementText(v).size();
        break;
      }
      before += test::ElementText(v).size();
    }
  }
  std::signal(SIGPIPE, previous);
  EXPECT_LT(before, kHeldBufferSize);
  EXPECT_GE(raised_at, kHeldBufferSize);
}

INSTANTIATE_TEST_SUITE_P(Sequences, TheElementThatFillsTheBuffer,
                         testing::Values(TFillCase{"Random", test::RandomValues(100000)},
                                         TFillCase{"ExactFill", test::ExactFill()}),
                         [](const testing::TestParamInfo<TFillCase>& case_info) {
                           return std::string(case_info.param.Name);
                         });

}  // namespace
}  // namespace morvu
