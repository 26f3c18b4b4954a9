// The node heap as unit tests see it: a resource that can fail on purpose and
// remembers its blocks, a scope that puts a resource in place, the "fail at
// the Nth allocation" driver, and lists built from and read back into plain
// values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "list/nodes/memory_resource.h"
#include "list/nodes/node_heap.h"
#include "list/runtime/failure.h"

namespace morvu::test {

// Refuses the allocation numbered FailAt (counted from 1) and every one after
// it, as an exhausted heap does; 0 refuses none. Remembers the blocks it has
// handed out and those given back, and returns the ones still out to the
// upstream when it goes, so lists left behind on purpose do not leak.
class TTestHeap final : public pmr::memory_resource {
 public:
  explicit TTestHeap(int fail_at = 0, pmr::memory_resource* upstream = pmr::new_delete_resource())
      : FailAt(fail_at), Upstream(upstream) {}
  TTestHeap(const TTestHeap&) = delete;
  TTestHeap& operator=(const TTestHeap&) = delete;
  ~TTestHeap() override {
    for (const auto& [block, size] : LiveBlocks)
      Upstream->deallocate(block, size.Bytes, size.Align);
  }

  // Every request, the refused ones included.
  int Attempts() const { return AttemptCount; }
  bool IsLive(const void* block) const { return LiveBlocks.count(block) != 0; }
  std::size_t LiveCount() const { return LiveBlocks.size(); }
  // In the order they came back.
  const std::vector<void*>& Released() const { return ReleasedBlocks; }
  void ForgetReleased() { ReleasedBlocks.clear(); }

 private:
  struct TBlockSize {
    std::size_t Bytes;
    std::size_t Align;
  };

  void* do_allocate(std::size_t bytes, std::size_t align) override {
    ++AttemptCount;
    if (FailAt != 0 && AttemptCount >= FailAt) throw std::bad_alloc();
    void* block = Upstream->allocate(bytes, align);
    LiveBlocks.emplace(block, TBlockSize{bytes, align});
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t align) override {
    LiveBlocks.erase(block);
    ReleasedBlocks.push_back(block);
    Upstream->deallocate(block, bytes, align);
  }
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  int FailAt;
  pmr::memory_resource* Upstream;
  int AttemptCount = 0;
  std::map<void*, TBlockSize, std::less<>> LiveBlocks;
  std::vector<void*> ReleasedBlocks;
};

// Every node allocated while it lives comes from `resource`.
class TNodeHeapScope {
 public:
  explicit TNodeHeapScope(pmr::memory_resource* resource) : Previous(SetNodeResource(resource)) {}
  ~TNodeHeapScope() { SetNodeResource(Previous); }
  TNodeHeapScope(const TNodeHeapScope&) = delete;
  TNodeHeapScope& operator=(const TNodeHeapScope&) = delete;

 private:
  pmr::memory_resource* Previous;
};

// Runs `attempt` with the node heap refusing allocation `n` (counted from 1)
// and every one after it, and expects EOutOfMemory, with its message and an
// address, after exactly n requests; `after()` then checks what the attempt
// left, while the refused heap's blocks still live. Returns false, and calls
// nothing more, when the attempt finished in fewer than n allocations.
template <class TAttempt, class TAfter>
bool FailsAtAllocation(int n, TAttempt attempt, TAfter after) {
  TTestHeap failing(n);
  bool raised = false;
  {
    TNodeHeapScope scope(&failing);
    try {
      attempt();
    } catch (const EOutOfMemory& failure) {
      raised = true;
      EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
      EXPECT_STREQ(failure.what(), "Out of memory");
      EXPECT_NE(failure.Address(), nullptr);
    }
  }
  if (!raised) {
    EXPECT_LT(failing.Attempts(), n) << "refused, yet no EOutOfMemory";
    return false;
  }
  EXPECT_EQ(failing.Attempts(), n);
  after();
  return true;
}

// FailsAtAllocation for n = 1, 2, ... until the attempt finishes: each time
// `prepare()` first, on the heap in place, then `after(n)`. Returns the
// allocations of the whole run.
template <class TPrepare, class TAttempt, class TAfter>
int FailsAtEveryAllocation(TPrepare prepare, TAttempt attempt, TAfter after) {
  constexpr int kMost = 10000;
  for (int n = 1; n <= kMost; ++n) {
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    prepare();
    if (!FailsAtAllocation(n, attempt, [&] { after(n); })) return n - 1;
  }
  ADD_FAILURE() << "still failing at allocation " << kMost;
  return kMost;
}

// Values wide enough for every node width, so one table type serves them all.
using TValues = std::vector<std::int64_t>;

// A first-element list of `values`, from the node heap; null when empty.
template <class TNode>
TNode* MakeFirstElementList(const TValues& values) {
  TNode* first = nullptr;
  TNode** link = &first;
  for (std::int64_t value : values) {
    TNode* node = NewNode<TNode>();
    node->Value = static_cast<decltype(node->Value)>(value);
    node->Next = nullptr;
    *link = node;
    link = &node->Next;
  }
  return first;
}

// A header node holding `header_value`, which is never data, then `values`.
template <class TNode>
TNode* MakeHeaderList(const TValues& values, std::int64_t header_value = 0) {
  TNode* head = NewNode<TNode>();
  head->Value = static_cast<decltype(head->Value)>(header_value);
  head->Next = MakeFirstElementList<TNode>(values);
  return head;
}

// The nodes from `first` on, in link order. Stops where a node comes round
// again, so a list bent into a cycle fails the test instead of hanging it.
template <class TNode>
std::vector<TNode*> ListNodes(TNode* first) {
  std::vector<TNode*> nodes;
  for (TNode* node = first; node != nullptr; node = node->Next) {
    if (std::find(nodes.begin(), nodes.end(), node) != nodes.end()) break;
    nodes.push_back(node);
  }
  return nodes;
}

template <class TNode>
TValues ListValues(TNode* first) {
  TValues values;
  for (TNode* node : ListNodes(first)) values.push_back(node->Value);
  return values;
}

// False when the walk from `first` meets a node a second time.
template <class TNode>
bool EndsInNull(TNode* first) {
  std::vector<TNode*> nodes = ListNodes(first);
  return nodes.empty() || nodes.back()->Next == nullptr;
}

}  // namespace morvu::test
