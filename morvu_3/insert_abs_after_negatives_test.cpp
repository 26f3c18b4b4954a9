#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/test_list.h"
#include "morvu_3/test_names.h"

namespace morvu::i32 {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

struct TInsertCase {
  std::vector<std::int32_t> Before;
  std::vector<std::int32_t> After;
  friend void PrintTo(const TInsertCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.Before);
  }
};

class InsertTable : public testing::TestWithParam<TInsertCase> {};

TEST_P(InsertTable, PutsTheAbsoluteValueBehindEachNegativeAndKeepsEveryNode) {
  const TInsertCase& c = GetParam();
  TestList list(c.Before);
  std::vector<PNode> former = list.Nodes();
  InsertAbsAfterNegatives(list.Head);
  EXPECT_EQ(list.Values(), c.After);
  // The former nodes stay, in order, each negative one followed by a new node.
  std::vector<PNode> nodes = list.Nodes();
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
INSTANTIATE_TEST_SUITE_P(Lists, InsertTable, testing::ValuesIn(kInserts),
                         [](const auto& test) { return test::ValuesName(test.param.Before); });

TEST(InsertAbsAfterNegatives, LeavesANullHeadAlone) {
  PNode head = nullptr;
  InsertAbsAfterNegatives(head);
  EXPECT_EQ(head, nullptr);
}

TEST(InsertAbsAfterNegatives, NeverLooksAtTheHeader) {
  TestList list({4, 5}, -9);
  InsertAbsAfterNegatives(list.Head);
  EXPECT_EQ(list.Values(), (std::vector<std::int32_t>{4, 5}));
  EXPECT_EQ(list.Head->Value, -9);
}

class FailAt : public std::pmr::memory_resource {
 public:
  FailAt(std::pmr::memory_resource* upstream, int n) : upstream_(upstream), n_(n) {}
  int Allocations() const { return count_; }

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    if (++count_ >= n_) throw std::bad_alloc();
    return upstream_->allocate(bytes, align);
  }
  void do_deallocate(void*, std::size_t, std::size_t) override {}
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }
  std::pmr::memory_resource* upstream_;
  int n_;
  int count_ = 0;
};

// The Nth insertion fails, for every N: EOutOfMemory, the insertions before it
// made and the list whole.
TEST(InsertAbsAfterNegatives, ExhaustedHeapAtEveryAllocation) {
  const std::vector<std::int32_t> before = {-1, 2, -3, kMin, 5};
  const std::vector<std::vector<std::int32_t>> expected = {
      {-1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, kMin, 5},
      {-1, 1, 2, -3, 3, kMin, 5},
  };
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    TestList list(before);
    FailAt failing(list.Arena(), n);
    SetNodeResource(&failing);
    EXPECT_THROW(InsertAbsAfterNegatives(list.Head), EOutOfMemory);
    SetNodeResource(list.Arena());
    EXPECT_EQ(failing.Allocations(), n);
    EXPECT_EQ(list.Values(), expected[static_cast<std::size_t>(n - 1)]);
  }
}

}  // namespace
}  // namespace morvu::i32
