// Loads the integers of "morvu_3_inp.txt", puts the absolute value behind each
// negative one, prints the list on one open line and waits for Enter.
#include "list/nodes/node.h"
#include "list/runtime/program.h"
#include "list/runtime/std_input.h"
#include "morvu_3/choice/choice.h"

namespace {

morvu::i32::PNode Head = nullptr;

void Main() {
  using namespace morvu::i32;
  // The exercise's plain steps on a file of a learner's size, the fast
  // tier's past it.
  const TWays ways = ChooseWays(InputFileSize());
  LoadFromFile(Head, ways);
  InsertAbsAfterNegatives(Head, ways);
  PrintValues(Head, ways);
  morvu::WaitForLine();
}

}  // namespace

int main(int argc, char** argv) {
  return morvu::RunProgram(Main, MORVU_PROGRAM, argc, argv);
}
