// morvu_3 with its loader held to one way, so that a benchmark can measure a
// way the choice would not take on this machine (the SSE2 chunks on a
// processor with AVX2, say): morvu_3's own steps, by the ways forced,
// whatever the input's size.
//
//   morvu_3_way reference|words|sse2|avx2 < /dev/null > out
#include <cstdio>
#include <cstring>
#include <optional>

#include "list/nodes/node.h"
#include "list/runtime/program.h"
#include "list/runtime/std_input.h"
#include "morvu_3/choice/choice.h"

namespace {

morvu::i32::PNode Head = nullptr;
morvu::i32::TWays Ways;

void Main() {
  using namespace morvu::i32;
  LoadFromFile(Head, Ways);
  InsertAbsAfterNegatives(Head, Ways);
  PrintValues(Head, Ways);
  morvu::WaitForLine();
}

}  // namespace

int main(int argc, char** argv) {
  using morvu::i32::TLoadPath;
  const struct {
    const char* Name;
    TLoadPath Path;
  } ways[] = {{"reference", TLoadPath::Reference},
              {"words", TLoadPath::Words},
              {"sse2", TLoadPath::Chunks},
              {"avx2", TLoadPath::ChunksAvx2}};
  for (const auto& way : ways) {
    if (argc != 2 || std::strcmp(argv[1], way.Name) != 0) continue;
    Ways = morvu::i32::ChooseWays(std::nullopt, way.Path);
    // The choice takes no way the machine lacks.
    if (Ways.Fast && Ways.Load != way.Path) {
      std::fprintf(stderr, "morvu_3_way: this machine has no %s way\n", way.Name);
      return 2;
    }
    return morvu::RunProgram(Main, "morvu_3_way");
  }
  std::fprintf(stderr, "usage: morvu_3_way reference|words|sse2|avx2\n");
  return 2;
}
