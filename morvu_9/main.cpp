// Prints 20 random values in -50..50, then those in -20..20, and waits for Enter.
#include "list/list_core.h"
#include "list/runtime/program.h"
#include "list/runtime/std_input.h"
#include "morvu_9/remove_outside_range.h"

namespace {

morvu::i8::PNode Head = nullptr;

void Main() {
  using namespace morvu::i8;
  FillRandom(Head);
  PrintList(Head);
  RemoveOutsideRange(Head);
  PrintList(Head);
  morvu::WaitForLine();
}

}  // namespace

int main(int argc, char** argv) {
  return morvu::RunProgram(Main, MORVU_PROGRAM, argc, argv);
}
