#include "list/list_core.h"

#include <random>

#include "list/platform.h"

namespace morvu::i8 {

void FillRandom(PNode& Head) {
  static std::mt19937 generator;
  generator.seed(static_cast<std::mt19937::result_type>(ClockReading()));
  // One draw of 101 equally likely steps above the lowest value.
  std::uniform_int_distribution<int> draw(0, kRandomHighest - kRandomLowest);

  Head = NewNode<TNode>();
  Head->Next = nullptr;
  PNode tail = Head;
  for (int i = 0; i < kRandomCount; ++i) {
    PNode node = NewNode<TNode>();
    node->Value = static_cast<std::int8_t>(kRandomLowest + draw(generator));
    node->Next = nullptr;
    tail->Next = node;
    tail = node;
  }
}

void PrintList(PNode& Head) {
  for (PNode node = Head->Next; node != nullptr; node = node->Next) WriteElement(node->Value);
  WriteLineBreak();
}

}  // namespace morvu::i8
