/*
 * Checks the removal on a table of lists, each given as its values before and after, and then
 * looks at the link left behind when the removed node was the tail.
 */
#include "morvu_10/remove_last_negative.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/node_heap_fixture.h"
#include "tests/support/removal_check.h"
#include "tests/support/test_names.h"

namespace morvu::i8 {
namespace {

using test::TRemovalCase;

class RemoveLastNegativeTable : public testing::TestWithParam<TRemovalCase> {};

TEST_P(RemoveLastNegativeTable, TakesOnlyTheRightmostNegative) {
  test::ExpectRemoval<TNode>(GetParam(), RemoveLastNegative);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, RemoveLastNegativeTable,
    testing::Values(TRemovalCase{{5, -3, 8, -12, 4}, {5, -3, 8, 4}},
                    TRemovalCase{{6, -2, 9, -7}, {6, -2, 9}}, TRemovalCase{{-4, 10, 20}, {10, 20}},
                    TRemovalCase{{-1, -2, -3}, {-1, -2}}, TRemovalCase{{4, -1, 0, 0}, {4, 0, 0}},
                    TRemovalCase{{-50}, {}}, TRemovalCase{{10, -50, 10}, {10, 10}},
                    TRemovalCase{{-128, 127}, {127}},
                    // No negative element, or no element at all: the list stays as it is.
                    TRemovalCase{{0, 1, 50}, {0, 1, 50}}, TRemovalCase{{0}, {0}},
                    TRemovalCase{{}, {}}),
    [](const testing::TestParamInfo<TRemovalCase>& case_info) {
      // Names come from the starting values, and GoogleTest wants them unique, so no two cases may
      // start from the same list.
      return test::ValuesName(case_info.param.Before);
    });

TEST(RemoveLastNegative, OfTheTailEndsTheListAtItsPredecessor) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  PNode Head = test::MakeHeaderList<TNode>({6, -2, 9, -7});
  // Three steps from the header pass 6 and -2 and reach 9. The pointer is taken before the
  // removal, so the check sees that same node, whose link must change from -7 to null.
  PNode nine = Head->Next->Next->Next;
  RemoveLastNegative(Head);
  EXPECT_EQ(nine->Next, nullptr);
}

}  // namespace
}  // namespace morvu::i8
