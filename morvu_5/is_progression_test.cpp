/*
 * Runs IsProgression over a table of lists and checks the answer, then that the call left the
 * head, the nodes, their values and the null end as they were. A separate test links an unreadable
 * page behind the first mismatch, so a walk that goes one node too far crashes instead of passing
 * unnoticed.
 */
#include "morvu_5/is_progression.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu::i32 {
namespace {

using test::TValues;

using TProgressionCase = test::TListCase<bool>;
using IsProgressionTable = test::TListTable<bool>;

TEST_P(IsProgressionTable, AnswersAndLeavesTheListAlone) {
  const TProgressionCase& c = GetParam();
  PNode Head = test::MakeFirstElementList<TNode>(c.List);
  // IsProgression takes the head by reference, so a call that moved it would show against this
  // copy.
  PNode first = Head;
  std::vector<PNode> nodes = test::ListNodes(Head);
  EXPECT_EQ(IsProgression(Head), c.Expected);
  EXPECT_EQ(Head, first);
  EXPECT_EQ(test::ListNodes(Head), nodes);
  EXPECT_EQ(test::ListValues(Head), c.List);
  EXPECT_TRUE(test::EndsInNull(Head));
}

constexpr std::int64_t kMax = INT32_MAX;
constexpr std::int64_t kMin = INT32_MIN;

// In {kMin, -1, kMax - 1} both steps are 2147483647, and in {kMax, 0, -kMax} both are -2147483647.
// Lists of one or two elements are true whatever their values.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, IsProgressionTable,
    testing::Values(
        TProgressionCase{{}, true}, TProgressionCase{{42}, true}, TProgressionCase{{kMin}, true},
        TProgressionCase{{-7, 1000}, true}, TProgressionCase{{kMax, kMin}, true},
        TProgressionCase{{1, 3, 5, 7}, true}, TProgressionCase{{9, 6, 3, 0, -3}, true},
        TProgressionCase{{5, 5, 5}, true}, TProgressionCase{{1, 3, 6}, false},
        TProgressionCase{{1, 3, 5, 8, 10}, false}, TProgressionCase{{1, 3, 5, 7, 10}, false},
        // Evenly spaced only after wrapping: the differences are -4294967295 and 1,
        // then -2147483649 and 2147483647.
        TProgressionCase{{kMax, kMin, kMin + 1}, false}, TProgressionCase{{1, kMin, -1}, false},
        // Wide exact steps that agree.
        TProgressionCase{{kMin, kMax}, true}, TProgressionCase{{kMin, -1, kMax - 1}, true},
        TProgressionCase{{kMax, 0, -kMax}, true}),
    test::ListCaseName<bool>);

// A node on a page that cannot be read: touching it ends the test with a crash.
class TUnreadableNode {
 public:
#ifdef _WIN32
  TUnreadableNode()
      : Size(4096), Page(VirtualAlloc(nullptr, Size, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS)) {}
  ~TUnreadableNode() {
    // MEM_RELEASE demands a size of 0 and gives back the whole reservation.
    VirtualFree(Page, 0, MEM_RELEASE);
  }
  bool Ok() const {
    return Page != nullptr;
  }
#else
  TUnreadableNode()
      : Size(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
        Page(mmap(nullptr, Size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
  ~TUnreadableNode() {
    munmap(Page, Size);
  }
  bool Ok() const {
    // mmap reports failure with MAP_FAILED, not with null as VirtualAlloc does.
    return Page != MAP_FAILED;
  }
#endif
  TUnreadableNode(const TUnreadableNode&) = delete;
  TUnreadableNode& operator=(const TUnreadableNode&) = delete;
  PNode Get() const {
    return static_cast<PNode>(Page);
  }

 private:
  // Declared before Page, whose initializer reads it.
  std::size_t Size;
  void* Page;
};

TEST(IsProgression, StopsAtTheFirstMismatch) {
  test::TTestHeap heap;
  test::TNodeHeapScope scope(&heap);
  TUnreadableNode unreadable;
  ASSERT_TRUE(unreadable.Ok());
  PNode Head = test::MakeFirstElementList<TNode>({1, 3, 5, 8});
  // The steps are 2, 2 and 3, so the answer is settled at 8, before its Next is followed.
  test::ListNodes(Head).back()->Next = unreadable.Get();
  EXPECT_FALSE(IsProgression(Head));
}

}  // namespace
}  // namespace morvu::i32
