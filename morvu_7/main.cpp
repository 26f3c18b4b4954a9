// Appends the largest value plus one to a list that nothing fills, so the list
// stays empty; writes nothing and waits for Enter.
#include "list/nodes/node.h"
#include "list/runtime/program.h"
#include "list/runtime/std_input.h"
#include "morvu_7/append_max_plus_one.h"

namespace {

morvu::i32::PNode Head = nullptr;

void Main() {
  morvu::i32::AppendMaxPlusOne(Head);
  morvu::WaitForLine();
}

}  // namespace

int main(int argc, char** argv) {
  return morvu::RunProgram(Main, MORVU_PROGRAM, argc, argv);
}
