// The list node, the one type every list operation shares. Nothing of the
// runtime is needed to hold or walk a list, so nothing of it is included here.
#pragma once

#include <concepts>
#include <cstdint>

namespace morvu {

// One record over the value width; each program picks its width below.
//
// Two shapes of list are made of it, and a parameter's name says which one an
// operation takes:
// - Header: points to a header node whose Value is never data; the elements
//   follow it, and an empty list is a header whose Next is null.
// - First: points straight to the first element; null is the empty list.
template <std::signed_integral V>
struct TNodeOf {
  V Value;
  TNodeOf* Next;
};

// 8-bit lists: the random header-node lists of the range and removal programs.
namespace i8 {
using TNode = TNodeOf<std::int8_t>;
using PNode = TNode*;
}  // namespace i8

// 32-bit lists: header-node lists loaded from a file, and first-element lists.
namespace i32 {
using TNode = TNodeOf<std::int32_t>;
using PNode = TNode*;
}  // namespace i32

}  // namespace morvu
