// Tests whether a list that nothing fills is evenly spaced, which the empty
// list is, prints TRUE and ends without waiting.
#include "list/nodes/node.h"
#include "list/runtime/program.h"
#include "list/runtime/std_output.h"
#include "morvu_5/is_progression.h"

namespace {

morvu::i32::PNode Head = nullptr;

void Main() {
  morvu::WriteOut(morvu::i32::IsProgression(Head) ? "TRUE\r\n" : "FALSE\r\n");
}

}  // namespace

int main(int argc, char** argv) {
  return morvu::RunProgram(Main, MORVU_PROGRAM, argc, argv);
}
