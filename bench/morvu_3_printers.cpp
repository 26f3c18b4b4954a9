// morvu_3's fast printers side by side, each way this processor runs: the
// list of the scaling benchmark's values (1 to 10 digits equally often, half
// negative and each followed by its absolute value) into a room of the held
// buffer's size, refilled from its start whenever it is full, as
// standard output's buffer is.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/scaling_values.h"
#include "list/format/element_format.h"
#include "list/nodes/node.h"
#include "list/runtime/std_output.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/fast/print_elements.h"
#include "morvu_3/fast/print_lanes.h"

namespace {

using morvu::i32::PNode;
using morvu::i32::TNode;

std::vector<TNode> ListInOrder() {
  const std::vector<std::int32_t> values = ScalingValues(1 << 16);
  std::vector<TNode> nodes(values.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].Value = values[i];
    nodes[i].Next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
  }
  return nodes;
}

void BM_FillRoom(benchmark::State& state, morvu::i32::fast::TFillRoom fill, bool runs) {
  if (!runs) {
    state.SkipWithError("this processor lacks the way");
    return;
  }
  std::vector<TNode> nodes = ListInOrder();
  std::vector<char> room(morvu::kHeldBufferSize);
  const char* const stop = room.data() + room.size() - 2 * morvu::kMaxElementChars;
  for (auto _ : state) {
    char* next = room.data();
    for (PNode node = nodes.data(); node != nullptr;) {
      if (next >= stop) next = room.data();
      node = fill(node, next, stop);
    }
    benchmark::DoNotOptimize(next);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(nodes.size()));
}

BENCHMARK_CAPTURE(BM_FillRoom, Plain, morvu::i32::fast::FillRoomPlain, true);
BENCHMARK_CAPTURE(BM_FillRoom, Lzcnt, morvu::i32::fast::FillRoomLzcnt,
                  morvu::i32::kMachineFeatures.Lzcnt);
#ifdef MORVU_PRINT_LANES
BENCHMARK_CAPTURE(BM_FillRoom, LanesAvx2, morvu::i32::fast::FillRoomLanesAvx2,
                  morvu::i32::kMachineFeatures.Avx2);
#endif

}  // namespace

BENCHMARK_MAIN();
