/*
 * Builds a random list behind a header by appending at a tail pointer, and prints a list by
 * walking it from the node after the header.
 */
#include "list/list_core.h"

#include <random>

#include "list/nodes/node_heap.h"
#include "list/platform/platform.h"
#include "list/runtime/std_output.h"

namespace morvu::i8 {

void FillRandom(PNode& Header) {
  static std::mt19937 generator;
  generator.seed(static_cast<std::mt19937::result_type>(ClockReading()));
  // One draw of 101 equally likely steps above the lowest value.
  std::uniform_int_distribution<int> draw(0, kRandomHighest - kRandomLowest);

  Header = NewNode<TNode>();
  Header->Next = nullptr;
  PNode tail = Header;
  for (int i = 0; i < kRandomCount; ++i) {
    PNode node = NewNode<TNode>();
    node->Value = static_cast<std::int8_t>(kRandomLowest + draw(generator));
    // Ended before it is linked, so the list reachable from Header stops at a null even if the
    // next NewNode raises.
    node->Next = nullptr;
    tail->Next = node;
    tail = node;
  }
}

void PrintList(PNode& Header) {
  for (PNode node = Header->Next; node != nullptr; node = node->Next) WriteElement(node->Value);
  WriteLineBreak();
}

}  // namespace morvu::i8
