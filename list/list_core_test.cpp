// The random list and its printer.
#include "list/list_core.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/descriptors.h"
#include "tests/support/held_output.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"
#include "tests/support/standard_streams.h"
#include "tests/support/test_names.h"

namespace morvu::i8 {
namespace {

using test::TValues;

using FillRandomTest = test::THeapTest;

TEST_F(FillRandomTest, BuildsTwentyElementsInRange) {
  PNode Head = nullptr;
  FillRandom(Head);
  ASSERT_NE(Head, nullptr);
  TValues values = test::ListValues(Head->Next);
  ASSERT_EQ(values.size(), 20u);
  for (std::int64_t v : values) {
    EXPECT_GE(v, -50);
    EXPECT_LE(v, 50);
  }
  EXPECT_EQ(Heap.Attempts(), 21);  // the header and 20 elements, one block each
  EXPECT_TRUE(test::EndsInNull(Head));
}

TEST_F(FillRandomTest, SecondCallBuildsANewListAndLeavesTheOldOne) {
  PNode Head = nullptr;
  FillRandom(Head);
  PNode first = Head;
  std::vector<PNode> first_nodes = test::ListNodes(first->Next);
  TValues first_values = test::ListValues(first->Next);
  FillRandom(Head);
  EXPECT_NE(Head, first);
  EXPECT_EQ(test::ListValues(Head->Next).size(), 20u);
  EXPECT_EQ(Heap.Attempts(), 42);
  EXPECT_TRUE(Heap.Released().empty());
  // The first list is untouched: still linked and holding its values.
  EXPECT_EQ(test::ListNodes(first->Next), first_nodes);
  EXPECT_EQ(test::ListValues(first->Next), first_values);
  for (PNode node : test::ListNodes(Head)) EXPECT_TRUE(Heap.IsLive(node));
}

TEST_F(FillRandomTest, DrawsEveryValueUniformly) {
  // 500 lists of 20: about 99 draws of each of the 101 values. The chi-square
  // statistic has 100 degrees of freedom (mean 100, deviation 14); a bound of
  // 250 is more than ten deviations out, yet far below what a skewed or stuck
  // generator, or a reseed that repeats lists, produces.
  constexpr int kLists = 500;
  std::vector<long> seen(101, 0);
  std::set<TValues> distinct;
  for (int i = 0; i < kLists; ++i) {
    PNode Head = nullptr;
    FillRandom(Head);
    TValues values = test::ListValues(Head->Next);
    for (std::int64_t v : values) {
      ASSERT_GE(v, -50);
      ASSERT_LE(v, 50);
      ++seen[static_cast<std::size_t>(v + 50)];
    }
    distinct.insert(values);
  }
  double expected = kLists * 20 / 101.0;
  double chi_square = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_GT(seen[i], 0) << "value " << static_cast<int>(i) - 50 << " never drawn";
    double d = static_cast<double>(seen[i]) - expected;
    chi_square += d * d / expected;
  }
  EXPECT_LT(chi_square, 250.0);
  EXPECT_GT(distinct.size(), static_cast<std::size_t>(kLists) * 9 / 10);
}

class FillRandomOutOfMemory : public testing::TestWithParam<int> {};

TEST_P(FillRandomOutOfMemory, RaisesAtTheFailingNode) {
  PNode Head = nullptr;
  EXPECT_TRUE(test::FailsAtAllocation(
      GetParam(), [&] { FillRandom(Head); }, [] {}));
}

// The header, the first element, one in the middle and the last.
INSTANTIATE_TEST_SUITE_P(Allocations, FillRandomOutOfMemory, testing::Values(1, 2, 11, 21),
                         [](const testing::TestParamInfo<int>& case_info) {
                           return "Allocation" + std::to_string(case_info.param);
                         });

using TPrintCase = test::TListCase<std::string>;
using PrintListTable = test::TListTable<std::string>;

TEST_P(PrintListTable, WritesExactBytesAndLeavesTheList) {
  const TPrintCase& c = GetParam();
  // The header is never data.
  PNode Head = test::MakeHeaderList<TNode>(c.List, 99);
  EXPECT_EQ(test::CaptureOutput([&] { PrintList(Head); }), c.Expected);
  EXPECT_EQ(test::ListValues(Head->Next), c.List);
}

INSTANTIATE_TEST_SUITE_P(Lists, PrintListTable,
                         testing::Values(TPrintCase{{-7, 0, 42}, "-7 0 42 \r\n"},
                                         TPrintCase{{}, "\r\n"},
                                         TPrintCase{{-50, -5, 0, 7, 50}, "-50 -5 0 7 50 \r\n"},
                                         TPrintCase{{127, -128}, "127 -128 \r\n"}),
                         test::ListCaseName<std::string>);

TEST(PrintList, TwiceGivesTwoLines) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  PNode Head = test::MakeHeaderList<TNode>({1, -2});
  EXPECT_EQ(test::CaptureOutput([&] {
              PrintList(Head);
              PrintList(Head);
            }),
            "1 -2 \r\n1 -2 \r\n");
}

}  // namespace
}  // namespace morvu::i8
