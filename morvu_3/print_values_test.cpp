#include "morvu_3/print_values.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "list/nodes/node_arena.h"
#include "list/runtime/failure.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/fast/fast_tier.h"
#include "morvu_3/fast/print_elements.h"
#include "morvu_3/fast/print_lanes.h"
#include "morvu_3/testing/loader_testing.h"
#include "tests/support/descriptors.h"
#include "tests/support/held_output.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"
#include "tests/support/standard_streams.h"

namespace morvu::i32 {
namespace {

using test::TValues;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// The printers: the plain one, one statement per element, and the fast
// tier's with each way of filling the held room that this processor runs.
struct TPrinter {
  const char* Name;
  fast::TFillRoom Fill;  // null: the plain printer
};

std::vector<TPrinter> Printers() {
  std::vector<TPrinter> printers = {{"Plain", nullptr}, {"Fast", fast::FillRoomPlain}};
  if (kMachineFeatures.Lzcnt) printers.push_back({"FastLzcnt", fast::FillRoomLzcnt});
#ifdef MORVU_PRINT_LANES
  if (kMachineFeatures.Avx2) printers.push_back({"FastLanesAvx2", fast::FillRoomLanesAvx2});
#endif
  return printers;
}

void Print(PNode& head, const TPrinter& printer) {
  if (printer.Fill == nullptr) {
    PrintValues(head);
  } else {
    fast::PrintValues(head, printer.Fill);
  }
}

using TPrintCase = test::TListCase<std::string>;
using PrintTable = test::TListTable<std::string>;

// By the plain printer, one statement per element, and by the fast tier.
TEST_P(PrintTable, WritesEachValueAndABlankWithNoLineBreak) {
  const TPrintCase& c = GetParam();
  for (const TPrinter& printer : Printers()) {
    PNode Head = test::MakeHeaderList<TNode>(c.List, -1);
    EXPECT_EQ(test::CaptureOutput([&] { Print(Head, printer); }), c.Expected) << printer.Name;
    EXPECT_EQ(test::ListValues(Head->Next), c.List);
  }
}

const TPrintCase kPrints[] = {
    {{}, ""},
    {{3, -1, 1, 0, -7, 7}, "3 -1 1 0 -7 7 "},
    {{kMin, kMax}, "-2147483648 2147483647 "},
};
INSTANTIATE_TEST_SUITE_P(Lists, PrintTable, testing::ValuesIn(kPrints),
                         test::ListCaseName<std::string>);

// Long lists fill the held buffer many times over. The fast tier formats
// straight into it while another element fits and hands the element that
// would fill it to the checked statement; the 12-byte values that end exactly
// at the buffer's end catch a room check that is off by one. Each test runs
// every printer.
class LongPrint : public test::THeapTest, public testing::WithParamInterface<TPrinter> {};

TEST_P(LongPrint, AFileGetsExactlyTheText) {
  for (const TValues& values : {test::RandomValues(100000), test::ExactFill()}) {
    PNode Head = test::MakeHeaderList<TNode>(values);
    EXPECT_EQ(test::CaptureOutput([&] { Print(Head, GetParam()); }), test::ElementsText(values));
  }
}

// The list ends with the element that fills the buffer: that statement writes
// it out, so the failure shows in PrintValues and not later at the close.
TEST_P(LongPrint, AFailedWriteOfTheFullBufferRaises) {
  test::TPipeEnds pipe = test::MakePipe();
  pipe.Read.Reset();
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  TValues values = test::ExactFill();
  values.pop_back();
  PNode Head = test::MakeHeaderList<TNode>(values);
  int code = 0;
  {
    test::TStandardOutputTo redirect(pipe.Write.Get());
    try {
      Print(Head, GetParam());
    } catch (const EInOutError& failure) {
      code = failure.Code();
    }
  }
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(code, 1000 + EPIPE);
}

INSTANTIATE_TEST_SUITE_P(Printers, LongPrint, testing::ValuesIn(Printers()),
                         [](const auto& test) { return std::string(test.param.Name); });

using ChoiceRun = test::THeapTest;

// The three steps by the ways of every processor this one can stand for
// (one without AVX2, without lzcnt, without both), forced as a test does:
// the bytes the plain steps write.
TEST_F(ChoiceRun, EveryProcessorsWaysWriteWhatThePlainStepsWrite) {
  std::string input;
  const test::TValues values = test::RandomValues(40000);
  for (std::int64_t v : values) input += std::to_string(v) + (v % 3 == 0 ? "\r\n" : " ");
  input += "$7F -x10 +5\n";
  auto run = [&](const TWays& ways) {
    // From the node arena, whose runs the fast tier carves its nodes from.
    TNodeArena arena;
    test::TNodeHeapScope scope(&arena);
    PNode Head = nullptr;
    LoadFromBytes(Head, input, {}, ways.Fast ? ways.Load : TLoadPath::Reference);
    InsertAbsAfterNegatives(Head, ways);
    return test::CaptureOutput([&] { PrintValues(Head, ways); });
  };
  const std::string plain = run(ChooseWays(input.size(), TLoadPath::Reference));
  ASSERT_FALSE(plain.empty());
  for (const bool avx2 : {false, true}) {
    for (const bool lzcnt : {false, true}) {
      if ((avx2 && !kMachineFeatures.Avx2) || (lzcnt && !kMachineFeatures.Lzcnt)) continue;
      SCOPED_TRACE(std::string(avx2 ? "AVX2" : "no AVX2") + (lzcnt ? ", lzcnt" : ", no lzcnt"));
      const TWays ways = ChooseWays(input.size(), std::nullopt, {avx2, lzcnt});
      ASSERT_TRUE(ways.Fast);
      EXPECT_EQ(run(ways), plain);
    }
  }
}

}  // namespace
}  // namespace morvu::i32
