// A learner's own list in the page: the web module of each program also
// exports an entry that builds the list from the values the page gives and
// runs the program's own compiled operation on it. The page reads the list
// from the module's memory before and after; nothing of the operation runs
// anywhere but here. Linked into the web modules only, one program each,
// named by MORVU_OWN_LIST_<program>.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "morvu_10/remove_last_negative.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_5/is_progression.h"
#include "morvu_7/append_max_plus_one.h"
#include "morvu_9/remove_outside_range.h"

namespace own {
// What Head points to: a header node before the elements, or the first one.
enum class THead { HeaderNode, FirstElement };

// A program's list: its nodes, what Head points to, and its operation on
// Head.
template <typename Node, THead Points, auto Operation>
struct TRow {
  using TNode = Node;
  using PNode = Node*;
  static constexpr bool kHeader = Points == THead::HeaderNode;
  // The operation's answer: 1 for true, 0 for false, -1 when it has none.
  static int Operate(PNode& head) {
    if constexpr (std::is_same_v<decltype(Operation(head)), bool>) {
      return Operation(head) ? 1 : 0;
    } else {
      Operation(head);
      return -1;
    }
  }
};

// clang-format off
#if defined(MORVU_OWN_LIST_morvu_9)
using TProgram = TRow<morvu::i8::TNode,  THead::HeaderNode,   &morvu::i8::RemoveOutsideRange>;
#elif defined(MORVU_OWN_LIST_morvu_10)
using TProgram = TRow<morvu::i8::TNode,  THead::HeaderNode,   &morvu::i8::RemoveLastNegative>;
#elif defined(MORVU_OWN_LIST_morvu_3)
using TProgram = TRow<morvu::i32::TNode, THead::HeaderNode,   &morvu::i32::InsertAbsAfterNegatives>;
#elif defined(MORVU_OWN_LIST_morvu_7)
using TProgram = TRow<morvu::i32::TNode, THead::FirstElement, &morvu::i32::AppendMaxPlusOne>;
#elif defined(MORVU_OWN_LIST_morvu_5)
using TProgram = TRow<morvu::i32::TNode, THead::FirstElement, &morvu::i32::IsProgression>;
#else
#error "MORVU_OWN_LIST_<program> names the program"
#endif
// clang-format on

using TNode = TProgram::TNode;
using PNode = TProgram::PNode;
}  // namespace own

namespace {
own::PNode Head = nullptr;
}  // namespace

extern "C" {

// How the page reads the list: the value's width in bytes, where Next is in
// a node, and whether Head points to a header node.
int morvu_own_value_size() {
  return static_cast<int>(sizeof(own::TNode::Value));
}
int morvu_own_next_offset() {
  return static_cast<int>(offsetof(own::TNode, Next));
}
int morvu_own_header() {
  return own::TProgram::kHeader ? 1 : 0;
}

// Builds Head from count values, each narrowed to the program's width.
own::PNode morvu_own_build(const std::int32_t* values, int count) {
  own::PNode tail = nullptr;
  if (own::TProgram::kHeader) {
    Head = tail = morvu::NewNode<own::TNode>();
    Head->Next = nullptr;
  } else {
    Head = nullptr;
  }
  for (int i = 0; i < count; ++i) {
    own::PNode node = morvu::NewNode<own::TNode>();
    node->Value = static_cast<decltype(node->Value)>(values[i]);
    node->Next = nullptr;
    if (tail == nullptr) {
      Head = node;
    } else {
      tail->Next = node;
    }
    tail = node;
  }
  return Head;
}

// The operation on Head: its result (1 for true, 0 for false), or -1 when
// it has none.
int morvu_own_operate() {
  return own::TProgram::Operate(Head);
}

own::PNode morvu_own_head() {
  return Head;
}
}
