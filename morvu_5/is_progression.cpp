/*
 * The first pair sets the step, and each later pair is compared with it.
 */
#include "morvu_5/is_progression.h"

#include <cstdint>

namespace morvu::i32 {

namespace {
// Widened before subtracting: from 2147483647 to -2147483648 is -4294967295, which 32 bits cannot
// hold.
std::int64_t Difference(PNode from, PNode to) noexcept {
  return std::int64_t{to->Value} - std::int64_t{from->Value};
}
}  // namespace

bool IsProgression(PNode& First) noexcept {
  // Makes First->Next safe to read below.
  if (First == nullptr || First->Next == nullptr) return true;
  const std::int64_t step = Difference(First, First->Next);
  PNode previous = First->Next;
  for (PNode current = previous->Next; current != nullptr; current = current->Next) {
    if (Difference(previous, current) != step) return false;
    previous = current;
  }
  return true;
}

}  // namespace morvu::i32
