#include "morvu_7/append_max_plus_one.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory_resource>
#include <new>
#include <ostream>
#include <vector>

#include "tests/case_name.h"

namespace morvu::i32 {
namespace {

// A first-element list built from heap nodes and released when it goes.
class TestList {
 public:
  explicit TestList(const std::vector<std::int32_t>& values) {
    PNode* link = &Head;
    for (std::int32_t value : values) {
      *link = NewNode<TNode>();
      (*link)->Value = value;
      (*link)->Next = nullptr;
      link = &(*link)->Next;
    }
  }
  ~TestList() {
    for (PNode node : Nodes()) DisposeNode(node);
  }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

  std::vector<std::int32_t> Values() const {
    std::vector<std::int32_t> values;
    for (PNode node : Nodes()) values.push_back(node->Value);
    return values;
  }
  std::vector<PNode> Nodes() const {
    std::vector<PNode> nodes;
    // Stops where a node comes round again, so a list bent into a cycle fails
    // the test instead of hanging it.
    for (PNode node = Head; node != nullptr; node = node->Next) {
      if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) break;
      nodes.push_back(node);
    }
    return nodes;
  }
  // False when the walk above stopped at a node that came round again.
  bool EndsInNull() const {
    std::vector<PNode> nodes = Nodes();
    return nodes.empty() || nodes.back()->Next == nullptr;
  }

  PNode Head = nullptr;
};

struct AppendCase {
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;
};
void PrintTo(const AppendCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.before);
}

class AppendMaxPlusOneTable : public testing::TestWithParam<AppendCase> {};

TEST_P(AppendMaxPlusOneTable, AppendsAtTheTailAndKeepsEveryNode) {
  const AppendCase& c = GetParam();
  TestList list(c.before);
  std::vector<PNode> nodes = list.Nodes();
  PNode head = list.Head;
  AppendMaxPlusOne(list.Head);
  EXPECT_EQ(list.Values(), c.after);
  EXPECT_TRUE(list.EndsInNull());
  EXPECT_EQ(list.Head, head);
  // The earlier elements are the same nodes, not copies.
  std::vector<PNode> now = list.Nodes();
  now.resize(std::min(now.size(), nodes.size()));
  EXPECT_EQ(now, nodes);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, AppendMaxPlusOneTable,
    testing::Values(AppendCase{{}, {}}, AppendCase{{7}, {7, 8}},
                    AppendCase{{3, 9, -2, 9}, {3, 9, -2, 9, 10}},
                    AppendCase{{12, 4, 5}, {12, 4, 5, 13}}, AppendCase{{1, 2, 30}, {1, 2, 30, 31}},
                    AppendCase{{-5, -9}, {-5, -9, -4}}, AppendCase{{-1}, {-1, 0}},
                    AppendCase{{INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MIN + 1}},
                    AppendCase{{5, INT32_MAX, 0}, {5, INT32_MAX, 0, INT32_MIN}}),
    [](const auto& test) { return test::CaseNameOfValues(test.param.before); });

TEST(AppendMaxPlusOne, AppliedToItsOwnResultAppendsOneGreaterAgain) {
  TestList list({7});
  AppendMaxPlusOne(list.Head);
  EXPECT_EQ(list.Values(), (std::vector<std::int32_t>{7, 8}));
  AppendMaxPlusOne(list.Head);
  EXPECT_EQ(list.Values(), (std::vector<std::int32_t>{7, 8, 9}));
}

// Refuses every block, as an exhausted heap does.
class ExhaustedHeap final : public std::pmr::memory_resource {
  void* do_allocate(std::size_t, std::size_t) override { throw std::bad_alloc(); }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
};

TEST(AppendMaxPlusOne, ExhaustedHeapRaisesOutOfMemoryAndLeavesTheListAsItWas) {
  TestList list({3, 9, -2});
  std::vector<PNode> nodes = list.Nodes();
  ExhaustedHeap exhausted;
  std::pmr::memory_resource* previous = SetNodeResource(&exhausted);
  EXPECT_THROW(AppendMaxPlusOne(list.Head), EOutOfMemory);
  SetNodeResource(previous);
  EXPECT_EQ(list.Values(), (std::vector<std::int32_t>{3, 9, -2}));
  EXPECT_EQ(list.Nodes(), nodes);
  EXPECT_TRUE(list.EndsInNull());
}

TEST(AppendMaxPlusOne, EmptyListAsksTheHeapForNothing) {
  ExhaustedHeap exhausted;
  std::pmr::memory_resource* previous = SetNodeResource(&exhausted);
  PNode head = nullptr;
  EXPECT_NO_THROW(AppendMaxPlusOne(head));
  SetNodeResource(previous);
  EXPECT_EQ(head, nullptr);
}

}  // namespace
}  // namespace morvu::i32
