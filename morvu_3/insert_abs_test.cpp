/*
 * Checks the insertion walk and the printing of a list against tables of small lists. TestList
 * makes its own arena the node resource for as long as it lives, so the nodes the tested code adds
 * come from the same arena as those the test built. FailAt sits in front of that arena to make a
 * chosen request fail, which shows the state a failed insertion leaves. The print tests send
 * standard output to a file and compare its bytes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

#include "morvu_3/insert_abs.h"
#include "morvu_3/print_values.h"
#include "tests/process.h"
#include "tests/support/standard_streams.h"
#include "tests/support/test_names.h"

namespace morvu::i32 {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// A header-node list whose nodes come from an arena that goes with it.
class TestList {
 public:
  // The arena is installed before the first NewNode below, so the header comes from it too. Lists
  // that overlap in time must end in reverse order, since each puts back the resource it found.
  explicit TestList(const std::vector<std::int32_t>& values, std::int32_t header_value = 0)
      : previous_(SetNodeResource(&arena_)) {
    Head = NewNode<TNode>();
    Head->Value = header_value;
    Head->Next = nullptr;
    PNode tail = Head;
    for (std::int32_t value : values) {
      tail->Next = NewNode<TNode>();
      tail = tail->Next;
      tail->Value = value;
      tail->Next = nullptr;
    }
  }
  // Only the resource is put back. The nodes are never disposed one by one: their memory goes with
  // arena_, destroyed after this body.
  ~TestList() { SetNodeResource(previous_); }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

  // Starts behind the header and stops only at null, so a list that lost its end would not return
  // from here.
  std::vector<std::int32_t> Values() const {
    std::vector<std::int32_t> values;
    for (PNode node = Head->Next; node != nullptr; node = node->Next) values.push_back(node->Value);
    return values;
  }
  std::vector<PNode> Nodes() const {
    std::vector<PNode> nodes;
    for (PNode node = Head->Next; node != nullptr; node = node->Next) nodes.push_back(node);
    return nodes;
  }
  std::pmr::memory_resource* Arena() { return &arena_; }

  PNode Head;

 private:
  // Declared before previous_, because the constructor hands out its address while initialising
  // previous_.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::memory_resource* previous_;
};

struct InsertCase {
  std::vector<std::int32_t> before;
  std::vector<std::int32_t> after;
};

class InsertTable : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertTable, PutsTheAbsoluteValueBehindEachNegativeAndKeepsEveryNode) {
  const InsertCase& c = GetParam();
  TestList list(c.before);
  // Taken before the insertion, so the comparison below is of addresses: a list rebuilt from new
  // nodes with the right values would fail.
  std::vector<PNode> former = list.Nodes();
  InsertAbsAfterNegatives(list.Head);
  EXPECT_EQ(list.Values(), c.after);
  // The former nodes stay, in order, each negative one followed by a new node.
  std::vector<PNode> nodes = list.Nodes();
  // For {3, -1, 0, -7} the former nodes are expected at 0, 1, 3 and 4, and the index ends at 6,
  // the new length.
  std::size_t at = 0;
  for (PNode node : former) {
    ASSERT_LT(at, nodes.size());
    EXPECT_EQ(nodes[at], node);
    at += node->Value < 0 ? 2 : 1;
  }
  EXPECT_EQ(at, nodes.size());
}

// The kMin rows insert a value that is itself negative, so a walk that visited its own insertions
// would go on inserting.
const InsertCase kInserts[] = {
    {{}, {}},
    {{3, -1, 0, -7}, {3, -1, 1, 0, -7, 7}},
    {{-1, -2}, {-1, 1, -2, 2}},
    {{1, 0, 2}, {1, 0, 2}},
    {{kMin}, {kMin, kMin}},
    {{kMin, -1, kMin}, {kMin, kMin, -1, 1, kMin, kMin}},
    {{-2147483647}, {-2147483647, 2147483647}},
    {{5, -5}, {5, -5, 5}},
};
INSTANTIATE_TEST_SUITE_P(Lists, InsertTable, testing::ValuesIn(kInserts), [](const auto& test) {
  return test::ValuesName({test.param.before.begin(), test.param.before.end()});
});

TEST(InsertAbsAfterNegatives, LeavesANullHeadAlone) {
  PNode head = nullptr;
  InsertAbsAfterNegatives(head);
  EXPECT_EQ(head, nullptr);
}

TEST(InsertAbsAfterNegatives, NeverLooksAtTheHeader) {
  // Were the header taken for an element, its -9 would put a 9 in front of the 4.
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
    // The refused request is counted as well, so after a first failure the count equals n_. With
    // n_ = 2 the first request passes and the second throws.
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
  // Three rounds, one for each negative value in the list.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    TestList list(before);
    // Wrapped around the arena only once the list stands, so the six nodes of the list itself are
    // not counted.
    FailAt failing(list.Arena(), n);
    SetNodeResource(&failing);
    EXPECT_THROW(InsertAbsAfterNegatives(list.Head), EOutOfMemory);
    SetNodeResource(list.Arena());
    EXPECT_EQ(failing.Allocations(), n);
    EXPECT_EQ(list.Values(), expected[static_cast<std::size_t>(n - 1)]);
  }
}

struct PrintCase {
  std::vector<std::int32_t> values;
  std::string text;
};

class PrintTable : public testing::TestWithParam<PrintCase> {};

TEST_P(PrintTable, WritesEachValueAndABlankWithNoLineBreak) {
  const PrintCase& c = GetParam();
  test::TempDir dir;
  test::UniqueFd out = test::CreateFile(dir.File("out"));
  {
    test::TStandardOutputTo redirect(out.Get());
    // The header holds -1, which would show up in the text if it were printed.
    TestList list(c.values, -1);
    PrintValues(list.Head);
    // Called while the redirection stands, so anything written at this point still goes to the
    // file.
    CloseStandardOutput();
    EXPECT_EQ(list.Values(), c.values);
  }
  // Closed already unless something was written; nothing opened since.
  close(out.Release());
  EXPECT_EQ(test::ReadFile(dir.File("out")), c.text);
}

const PrintCase kPrints[] = {
    {{}, ""},
    {{3, -1, 1, 0, -7, 7}, "3 -1 1 0 -7 7 "},
    {{kMin, 2147483647}, "-2147483648 2147483647 "},
};
INSTANTIATE_TEST_SUITE_P(Lists, PrintTable, testing::ValuesIn(kPrints), [](const auto& test) {
  return test::ValuesName({test.param.values.begin(), test.param.values.end()});
});

}  // namespace
}  // namespace morvu::i32
