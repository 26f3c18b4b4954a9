// morvu_3 with its loader held to one way, so that a benchmark can measure a
// way the dispatcher would not take on this machine (the SSE2 chunks on a
// processor with AVX2, say). The same statements as morvu_3's Main, after
// the switch, whatever the input's size; the insertion and the printer follow
// the load, as in morvu_3.
//
//   morvu_3_way reference|words|sse2|avx2 < /dev/null > out
#include <cstdio>
#include <cstring>

#include "list/nodes/node.h"
#include "list/runtime/program.h"
#include "list/runtime/std_input.h"
#include "morvu_3/fast/dispatch_testing.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/load_from_file.h"
#include "morvu_3/print_values.h"

namespace {

morvu::i32::PNode Head = nullptr;

void Main() {
  using namespace morvu::i32;
  LoadFromFile(Head);
  InsertAbsAfterNegatives(Head);
  PrintValues(Head);
  morvu::WaitForLine();
}

}  // namespace

int main(int argc, char** argv) {
  namespace fast = morvu::i32::fast;
  using fast::TLoadPath;
  const struct {
    const char* Name;
    TLoadPath Path;
  } ways[] = {{"reference", TLoadPath::Reference},
              {"words", TLoadPath::Words},
              {"sse2", TLoadPath::Chunks},
              {"avx2", TLoadPath::ChunksAvx2}};
  for (const auto& way : ways) {
    if (argc != 2 || std::strcmp(argv[1], way.Name) != 0) continue;
    // The switch takes no way the machine lacks.
    fast::SetLoadPath(way.Path);
    if (fast::SetLoadPath(way.Path) != way.Path) {
      std::fprintf(stderr, "morvu_3_way: this machine has no %s way\n", way.Name);
      return 2;
    }
    return morvu::RunProgram(Main, "morvu_3_way");
  }
  std::fprintf(stderr, "usage: morvu_3_way reference|words|sse2|avx2\n");
  return 2;
}
