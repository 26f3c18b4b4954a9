// A header-node list for the unit tests, its nodes from an arena of its own.
#pragma once

#include <cstdint>
#include <memory_resource>
#include <vector>

#include "list/list_core.h"

namespace morvu::i32 {

// Puts its own arena in place as the node resource for as long as it lives. Nested lists must
// therefore end in the reverse order of their construction, or the wrong resource is put back.
class TestList {
 public:
  explicit TestList(const std::vector<std::int32_t>& values, std::int32_t header_value = 0)
      : previous_(SetNodeResource(&arena_)) {
    Head = NewNode<TNode>();
    Head->Value = header_value;
    Head->Next = nullptr;
    // Starting from the header lets the first value be linked like the rest, and no values leave
    // Head->Next null.
    PNode tail = Head;
    for (std::int32_t value : values) {
      tail->Next = NewNode<TNode>();
      tail = tail->Next;
      tail->Value = value;
      tail->Next = nullptr;
    }
  }
  ~TestList() { SetNodeResource(previous_); }
  TestList(const TestList&) = delete;
  TestList& operator=(const TestList&) = delete;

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
  // Must stay declared before previous_, whose initializer already hands out the address of this
  // arena.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::memory_resource* previous_;
};

}  // namespace morvu::i32
