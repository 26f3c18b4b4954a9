/*
 * Feeds RemoveOutsideRange lists paired with what should remain, through a removal check shared
 * with other code. A last test follows the links by hand after the end of a list has been removed.
 */
#include "morvu_9/remove_outside_range.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/node_heap_fixture.h"
#include "tests/support/removal_check.h"
#include "tests/support/test_names.h"

namespace morvu::i8 {
namespace {

using test::TRemovalCase;
using test::TValues;

class RemoveOutsideRangeTable : public testing::TestWithParam<TRemovalCase> {};

TEST_P(RemoveOutsideRangeTable, KeepsMinus20To20InOrder) {
  test::ExpectRemoval<TNode>(GetParam(), RemoveOutsideRange);
}

// The limits themselves stay: -20 and 20 are kept, -21 and 21 go. Neighbours that both go, as in
// {-21, 33, 50, 5, 6}, catch a walk that steps over the node after a removed one.
INSTANTIATE_TEST_SUITE_P(
    Lists, RemoveOutsideRangeTable,
    testing::Values(TRemovalCase{{-20, 0, 20}, {-20, 0, 20}}, TRemovalCase{{-21, 21, -50, 50}, {}},
                    TRemovalCase{{25, -30, 3}, {3}}, TRemovalCase{{-21, 33, 50, 5, 6}, {5, 6}},
                    TRemovalCase{{5, 6, 21, -40, -128}, {5, 6}},
                    TRemovalCase{{33, -4, 20, -21, 7}, {-4, 20, 7}},
                    TRemovalCase{{1, 30, 2, -30, 3}, {1, 2, 3}}, TRemovalCase{{127, -128, 21}, {}},
                    TRemovalCase{{-128}, {}}, TRemovalCase{{0}, {0}}, TRemovalCase{{}, {}},
                    TRemovalCase{TValues(20, 45), {}},
                    TRemovalCase{TValues(20, -20), TValues(20, -20)}),
    [](const testing::TestParamInfo<TRemovalCase>& case_info) {
      return test::ValuesName(case_info.param.Before);
    });

TEST(RemoveOutsideRange, LeavesANullTail) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  // Removing 99 links 4 to 100, and removing 100 then links 4 to null.
  PNode Head = test::MakeHeaderList<TNode>({4, 99, 100});
  RemoveOutsideRange(Head);
  // Fatal on failure, since the next lines read through this pointer.
  ASSERT_NE(Head->Next, nullptr);
  EXPECT_EQ(Head->Next->Value, 4);
  EXPECT_EQ(Head->Next->Next, nullptr);
}

}  // namespace
}  // namespace morvu::i8
