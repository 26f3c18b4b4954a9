#include "morvu_3/insert_abs_after_negatives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/node_heap_fixture.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {
namespace {

using test::TValues;

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();

struct TInsertCase {
  TValues Before;
  TValues After;
};
void PrintTo(const TInsertCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.Before);
}
std::string CaseName(const testing::TestParamInfo<TInsertCase>& info) {
  return test::ValuesName(info.param.Before);
}

class InsertTable : public testing::TestWithParam<TInsertCase> {
 protected:
  test::TTestHeap Heap;
  test::TNodeHeapScope Scope{&Heap};
};

TEST_P(InsertTable, PutsTheAbsoluteValueBehindEachNegativeAndKeepsEveryNode) {
  const TInsertCase& c = GetParam();
  PNode Head = test::MakeHeaderList<TNode>(c.Before);
  std::vector<PNode> former = test::ListNodes(Head->Next);
  InsertAbsAfterNegatives(Head);
  EXPECT_EQ(test::ListValues(Head->Next), c.After);
  EXPECT_TRUE(test::EndsInNull(Head->Next));
  // The former nodes stay, in order, each negative one followed by a new node.
  std::vector<PNode> nodes = test::ListNodes(Head->Next);
  std::size_t at = 0;
  for (PNode node : former) {
    ASSERT_LT(at, nodes.size());
    EXPECT_EQ(nodes[at], node);
    at += node->Value < 0 ? 2 : 1;
  }
  EXPECT_EQ(at, nodes.size());
}

const TInsertCase kInserts[] = {
    {{}, {}},
    {{3, -1, 0, -7}, {3, -1, 1, 0, -7, 7}},
    {{-1, -2}, {-1, 1, -2, 2}},
    {{1, 0, 2}, {1, 0, 2}},
    {{kMin}, {kMin, kMin}},
    {{kMin, -1, kMin}, {kMin, kMin, -1, 1, kMin, kMin}},
    {{-2147483647}, {-2147483647, 2147483647}},
    {{5, -5}, {5, -5, 5}},
};
INSTANTIATE_TEST_SUITE_P(Lists, InsertTable, testing::ValuesIn(kInserts), CaseName);

TEST(InsertAbsAfterNegatives, LeavesANullHeadAlone) {
  PNode Head = nullptr;
  InsertAbsAfterNegatives(Head);
  EXPECT_EQ(Head, nullptr);
}

TEST(InsertAbsAfterNegatives, NeverLooksAtTheHeader) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  PNode Head = test::MakeHeaderList<TNode>({4, 5}, -9);
  InsertAbsAfterNegatives(Head);
  EXPECT_EQ(test::ListValues(Head->Next), (TValues{4, 5}));
  EXPECT_EQ(Head->Value, -9);
}

// The Nth insertion fails, for every N: EOutOfMemory, the insertions before it
// made and the list whole.
TEST(InsertAbsAfterNegatives, ExhaustedHeapAtEveryAllocation) {
  const TValues before = {-1, 2, -3, kMin, 5};
  const std::vector<TValues> expected = {
      {-1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, 3, kMin, 5},
  };
  test::TTestHeap heap;
  test::TNodeHeapScope outer(&heap);
  PNode Header = nullptr;
  const int allocations = test::FailsAtEveryAllocation(
      [&] { Header = test::MakeHeaderList<TNode>(before); },
      [&] { InsertAbsAfterNegatives(Header); },
      [&](int n) {
        EXPECT_EQ(test::ListValues(Header->Next), expected[static_cast<std::size_t>(n - 1)]);
        EXPECT_TRUE(test::EndsInNull(Header->Next));
      });
  EXPECT_EQ(allocations, 3);  // one per negative element
}

}  // namespace
}  // namespace morvu::i32
