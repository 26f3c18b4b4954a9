// The list node, the header-node list and the element output format shared by
// every program.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "list/element_format.h"
#include "list/failure.h"
#include "list/node_heap.h"
#include "list/std_input.h"
#include "list/std_output.h"

namespace morvu {

// One record over the value width; each program picks its width below.
template <std::signed_integral V>
struct TNodeOf {
  V Value;
  TNodeOf* Next;
};

// The element and its blank, as one output statement.
[[gnu::always_inline]] inline void WriteElement(std::int32_t value) {
  // Never fills the buffer: the statement that fills it also writes it out.
  if (HeldRoom.Limit - HeldRoom.Next > static_cast<std::ptrdiff_t>(kMaxElementChars)) {
    HeldRoom.Next = FormatElement(HeldRoom.Next, value);
    return;
  }
  char text[kMaxElementChars];
  WriteOut({text, static_cast<std::size_t>(FormatElement(text, value) - text)});
}

// 8-bit lists: the random header-node lists of the range and removal programs.
namespace i8 {
using TNode = TNodeOf<std::int8_t>;
using PNode = TNode*;

inline constexpr int kRandomCount = 20;
inline constexpr int kRandomLowest = -50;
inline constexpr int kRandomHighest = 50;

// Reseeds from the clock, then points Head at a new header node followed by
// kRandomCount elements drawn uniformly from kRandomLowest..kRandomHighest.
// What Head held before is left alone.
void FillRandom(PNode& Head);

// Writes the elements after the header as one line.
void PrintList(PNode& Head);
}  // namespace i8

// 32-bit lists: header-node lists loaded from a file, and first-element lists.
namespace i32 {
using TNode = TNodeOf<std::int32_t>;
using PNode = TNode*;
}  // namespace i32

}  // namespace morvu
