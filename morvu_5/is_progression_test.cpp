#include "morvu_5/is_progression.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "tests/case_name.h"

namespace morvu::i32 {
namespace {

// The nodes of a first-element list, linked in order; the test owns them.
struct LinkedNodes {
  explicit LinkedNodes(const std::vector<std::int32_t>& values) : nodes(values.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      nodes[i].Value = values[i];
      nodes[i].Next = i + 1 < values.size() ? &nodes[i + 1] : nullptr;
    }
    Head = nodes.empty() ? nullptr : &nodes[0];
  }
  std::vector<TNode> nodes;
  PNode Head = nullptr;
};

struct ProgressionCase {
  std::vector<std::int32_t> values;
  bool expected;
};
void PrintTo(const ProgressionCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.values);
}

class IsProgressionTable : public testing::TestWithParam<ProgressionCase> {};

TEST_P(IsProgressionTable, AnswersAndLeavesTheListAlone) {
  const ProgressionCase& c = GetParam();
  LinkedNodes list(c.values);
  PNode head = list.Head;
  EXPECT_EQ(IsProgression(list.Head), c.expected);
  EXPECT_EQ(list.Head, head);
  for (std::size_t i = 0; i < c.values.size(); ++i) {
    EXPECT_EQ(list.nodes[i].Value, c.values[i]);
    EXPECT_EQ(list.nodes[i].Next, i + 1 < c.values.size() ? &list.nodes[i + 1] : nullptr);
  }
}

constexpr std::int32_t kMax = INT32_MAX;
constexpr std::int32_t kMin = INT32_MIN;

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, IsProgressionTable,
    testing::Values(
        ProgressionCase{{}, true}, ProgressionCase{{42}, true}, ProgressionCase{{kMin}, true},
        ProgressionCase{{-7, 1000}, true}, ProgressionCase{{kMax, kMin}, true},
        ProgressionCase{{1, 3, 5, 7}, true}, ProgressionCase{{9, 6, 3, 0, -3}, true},
        ProgressionCase{{5, 5, 5}, true}, ProgressionCase{{1, 3, 6}, false},
        ProgressionCase{{1, 3, 5, 8, 10}, false}, ProgressionCase{{1, 3, 5, 7, 10}, false},
        // Evenly spaced only after wrapping: the differences are -4294967295 and 1,
        // then -2147483649 and 2147483647.
        ProgressionCase{{kMax, kMin, kMin + 1}, false}, ProgressionCase{{1, kMin, -1}, false},
        // Wide exact steps that agree.
        ProgressionCase{{kMin, kMax}, true}, ProgressionCase{{kMin, -1, kMax - 1}, true},
        ProgressionCase{{kMax, 0, -kMax}, true}),
    [](const auto& test) { return test::CaseNameOfValues(test.param.values); });

// A node on a page that cannot be read: touching it ends the test with a crash.
class UnreadableNode {
 public:
  UnreadableNode()
      : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        page_(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~UnreadableNode() { munmap(page_, size_); }
  UnreadableNode(const UnreadableNode&) = delete;
  UnreadableNode& operator=(const UnreadableNode&) = delete;
  bool Ok() const { return page_ != MAP_FAILED; }
  PNode Get() const { return static_cast<PNode>(page_); }

 private:
  std::size_t size_;
  void* page_;
};

TEST(IsProgression, StopsAtTheFirstMismatch) {
  UnreadableNode unreadable;
  ASSERT_TRUE(unreadable.Ok());
  LinkedNodes list({1, 3, 5, 8});
  list.nodes.back().Next = unreadable.Get();
  EXPECT_FALSE(IsProgression(list.Head));
}

}  // namespace
}  // namespace morvu::i32
