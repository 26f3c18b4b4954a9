// A learner's own list in the page: the web module of each program also
// exports an entry that builds the list from the values the page gives and
// runs the program's own compiled operation on it. The page reads the list
// from the module's memory before and after; nothing of the operation runs
// anywhere but here. Linked into the web modules only, one program each,
// named by MORVU_OWN_LIST_<program>.
#include <cstddef>
#include <cstdint>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"

#if defined(MORVU_OWN_LIST_morvu_9)
#include "morvu_9/remove_outside_range.h"
namespace own {
using namespace morvu::i8;
constexpr bool kHeader = true;
int Operate(PNode& Header) {
  RemoveOutsideRange(Header);
  return -1;
}
}  // namespace own
#elif defined(MORVU_OWN_LIST_morvu_10)
#include "morvu_10/remove_last_negative.h"
namespace own {
using namespace morvu::i8;
constexpr bool kHeader = true;
int Operate(PNode& Header) {
  RemoveLastNegative(Header);
  return -1;
}
}  // namespace own
#elif defined(MORVU_OWN_LIST_morvu_3)
#include "morvu_3/insert_abs_after_negatives.h"
namespace own {
using namespace morvu::i32;
constexpr bool kHeader = true;
int Operate(PNode& Header) {
  InsertAbsAfterNegatives(Header);
  return -1;
}
}  // namespace own
#elif defined(MORVU_OWN_LIST_morvu_7)
#include "morvu_7/append_max_plus_one.h"
namespace own {
using namespace morvu::i32;
constexpr bool kHeader = false;
int Operate(PNode& First) {
  AppendMaxPlusOne(First);
  return -1;
}
}  // namespace own
#elif defined(MORVU_OWN_LIST_morvu_5)
#include "morvu_5/is_progression.h"
namespace own {
using namespace morvu::i32;
constexpr bool kHeader = false;
int Operate(PNode& First) {
  return IsProgression(First) ? 1 : 0;
}
}  // namespace own
#else
#error "MORVU_OWN_LIST_<program> names the program"
#endif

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
  return own::kHeader ? 1 : 0;
}

// Builds Head from count values, each narrowed to the program's width.
own::PNode morvu_own_build(const std::int32_t* values, int count) {
  own::PNode tail = nullptr;
  if (own::kHeader) {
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
  return own::Operate(Head);
}

own::PNode morvu_own_head() {
  return Head;
}
}
