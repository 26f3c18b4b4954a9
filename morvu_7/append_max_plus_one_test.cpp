/*
 * Runs AppendMaxPlusOne over a table of lists and checks the values, the null end and that the old
 * nodes are still the same ones in the same order. The other tests apply it twice to one list,
 * make its allocation fail and give it an empty list.
 */
#include "morvu_7/append_max_plus_one.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu::i32 {
namespace {

using test::TValues;

using TAppendCase = test::TListCase<TValues>;
using AppendMaxPlusOneTable = test::TListTable<TValues>;

TEST_P(AppendMaxPlusOneTable, AppendsAtTheTailAndKeepsEveryNode) {
  const TAppendCase& c = GetParam();
  PNode Head = test::MakeFirstElementList<TNode>(c.List);
  std::vector<PNode> nodes = test::ListNodes(Head);
  PNode first = Head;
  AppendMaxPlusOne(Head);
  EXPECT_EQ(test::ListValues(Head), c.Expected);
  EXPECT_TRUE(test::EndsInNull(Head));
  // Holds for the empty list too, whose head stays null.
  EXPECT_EQ(Head, first);
  // The earlier elements are the same nodes, not copies.
  std::vector<PNode> now = test::ListNodes(Head);
  // Drops the appended node, so {7, 8} is compared as one node. The minimum keeps a list that came
  // out too short from being padded with null pointers.
  now.resize(std::min(now.size(), nodes.size()));
  EXPECT_EQ(now, nodes);
}

constexpr std::int64_t kMax = INT32_MAX;
constexpr std::int64_t kMin = INT32_MIN;

// The maximum starts from the first value and not from 0, so {-5, -9} gains -4. A maximum that
// occurs twice, as in {3, 9, -2, 9}, still gives one new element, and kMax wraps to kMin.
INSTANTIATE_TEST_SUITE_P(EdgeCases, AppendMaxPlusOneTable,
                         testing::Values(TAppendCase{{}, {}}, TAppendCase{{7}, {7, 8}},
                                         TAppendCase{{3, 9, -2, 9}, {3, 9, -2, 9, 10}},
                                         TAppendCase{{12, 4, 5}, {12, 4, 5, 13}},
                                         TAppendCase{{1, 2, 30}, {1, 2, 30, 31}},
                                         TAppendCase{{-5, -9}, {-5, -9, -4}},
                                         TAppendCase{{-1}, {-1, 0}},
                                         TAppendCase{{kMin, kMin}, {kMin, kMin, kMin + 1}},
                                         TAppendCase{{5, kMax, 0}, {5, kMax, 0, kMin}}),
                         test::ListCaseName<TValues>);

// The second call has to find the node the first one added: the maximum goes from 7 to 8, so 9
// follows.
TEST(AppendMaxPlusOne, AppliedToItsOwnResultAppendsOneGreaterAgain) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  PNode Head = test::MakeFirstElementList<TNode>({7});
  AppendMaxPlusOne(Head);
  EXPECT_EQ(test::ListValues(Head), (TValues{7, 8}));
  AppendMaxPlusOne(Head);
  EXPECT_EQ(test::ListValues(Head), (TValues{7, 8, 9}));
}

TEST(AppendMaxPlusOne, ExhaustedHeapRaisesOutOfMemoryAndLeavesTheListAsItWas) {
  test::TTestHeap heap;
  test::TNodeHeapScope outer(&heap);
  PNode Head = test::MakeFirstElementList<TNode>({3, 9, -2});
  // Taken before the failing call, so that the check compares node identity as well as values.
  std::vector<PNode> nodes = test::ListNodes(Head);
  EXPECT_TRUE(test::FailsAtAllocation(
      1, [&] { AppendMaxPlusOne(Head); },
      [&] {
        EXPECT_EQ(test::ListValues(Head), (TValues{3, 9, -2}));
        EXPECT_EQ(test::ListNodes(Head), nodes);
        EXPECT_TRUE(test::EndsInNull(Head));
      }));
}

TEST(AppendMaxPlusOne, EmptyListAsksTheHeapForNothing) {
  test::TTestHeap exhausted(1);
  test::TNodeHeapScope scope(&exhausted);
  PNode Head = nullptr;
  EXPECT_NO_THROW(AppendMaxPlusOne(Head));
  EXPECT_EQ(Head, nullptr);
  // The null check returns before NewNode is reached, so the count stays at 0.
  EXPECT_EQ(exhausted.Attempts(), 0);
}

}  // namespace
}  // namespace morvu::i32
