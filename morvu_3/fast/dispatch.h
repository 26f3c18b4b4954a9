// morvu_3's fast tier, and the one place that chooses a way. Each plain step
// (the reference loader, the insertion's walk, the printer) calls in here
// first: on an input of a learner's size this takes nothing and the plain
// step does all the work; above it, it takes what it can and hands the rest
// back. Why each fast way exists: docs/performance.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "list/runtime/std_output.h"
#include "morvu_3/fast/feed_block.h"
#include "morvu_3/fast/insert_from_run.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/print_elements.h"
#include "morvu_3/fast/print_lanes.h"
#include "morvu_3/loader.h"

namespace morvu::i32::fast {

// The ways a block is read, each faster than the one before; each takes only
// the tokens it reads whole and hands the rest down, so all give one list.
// The chunks with SSE2 (fast/loader_chunks_sse2.cpp) or AVX2
// (fast/loader_chunks_avx2.cpp).
enum class TLoadPath : std::uint8_t { Reference, Words, Chunks, ChunksAvx2 };

// What this processor has of what a way of this build is compiled for.
struct TProcessorFeatures {
  bool Avx2;   // with BMI1 and BMI2, and a system that saves its registers
  bool Lzcnt;  // the leading-zero count in one instruction
};

// Asks the processor; all false where the build has no way that needs them.
TProcessorFeatures ProcessorFeatures() noexcept;

// The fastest ways of this build on a processor with `features`: the AVX2
// chunks where the build has them and the processor runs them, else the
// SSE2 chunks where the build has those (fast/loader_chunks.h), else words;
// the printer with the leading-zero count where the processor has it.
struct TWays {
  TLoadPath Load;
  TFillRoom FillRoom;
};
TWays WaysFor(TProcessorFeatures features) noexcept;

// The ways of this machine, WaysFor(ProcessorFeatures()): the processor is
// asked once per process, at its start, and every choice after goes by the
// answer. Not an indirect function or a set of compiled clones, which the
// Windows and the web toolchains lack.
extern const TWays Machine;

// The most input, in bytes, that the plain steps take alone: a file of the
// size a learner writes, and more. Up to here the plain load and insertion
// cost under a tenth of the process's own start (BM_PlainOrFast in
// bench/list_bench.cpp; the figures in docs/performance.md), so the fast tier
// would buy nothing a person could notice.
inline constexpr std::uint64_t kPlainInputBytes = std::uint64_t{16} * 1024;

// What the dispatcher goes by.
struct TChoice {
  std::optional<TLoadPath> Load;  // a way set by a test, whatever the size
  std::optional<bool> Lists;      // the same for the insertion and the printer
  bool Large = false;             // the input so far has passed kPlainInputBytes
};
extern TChoice Choice;

// The way the next block is read, `input_bytes` being the load's input up to
// that block's end. The insertion and the printer then follow the load.
inline TLoadPath LoadPathFor(std::uint64_t input_bytes) noexcept {
  Choice.Large = input_bytes > kPlainInputBytes;
  if (Choice.Load.has_value()) return *Choice.Load;
  return Choice.Large ? Machine.Load : TLoadPath::Reference;
}

inline bool FastLists() noexcept {
  return Choice.Lists.value_or(Choice.Large);
}

// The whole block through the fast ways, which step the reference over what
// they leave; false with nothing read when the reference is to read it alone.
// Sets `valid` to false when a token is no number.
[[gnu::always_inline]] inline bool FeedLoad(TLoader& loader, std::string_view block, bool& valid) {
  const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
  const auto* const end = begin + block.size();
  loader.InputBytes += block.size();
  switch (LoadPathFor(loader.InputBytes)) {
    case TLoadPath::Reference:
      break;
    case TLoadPath::Words:
      valid = FeedBlock<loader::TChunkWay::None>(loader, begin, end);
      return true;
    case TLoadPath::Chunks:
      valid = FeedBlock<loader::TChunkWay::Sse2>(loader, begin, end);
      return true;
    case TLoadPath::ChunksAvx2:
      valid = FeedBlock<loader::TChunkWay::Avx2>(loader, begin, end);
      return true;
  }
  return false;
}

// The elements from `current` on whose new nodes fit the node arena's current
// run; returns the first it left, null at the list's end.
[[gnu::always_inline]] inline PNode InsertAbsAfterNegatives(PNode current) {
  if (!FastLists() || !TNodeRun::Available()) return current;
  return InsertFromRun(current);
}

// The printer that goes with the load's way: several values at once
// (fast/print_lanes.h) with the AVX2 chunks, else one at a time.
inline TFillRoom FillRoomFor(TLoadPath path) noexcept {
#ifdef MORVU_PRINT_LANES
  if (path == TLoadPath::ChunksAvx2) return FillRoomLanesAvx2;
#endif
  static_cast<void>(path);
  return Machine.FillRoom;
}

// The elements from `node` on, straight into the held buffer by morvu_3's
// own printer while it holds two more; returns the first it left, null at
// the list's end. It makes no statement: the element that would fill the
// buffer is left to the plain printer's one.
[[gnu::always_inline]] inline PNode PrintValues(PNode node) {
  if (!FastLists()) return node;
  return FillHeldRoom(node, FillRoomFor(Choice.Load.value_or(Machine.Load)));
}

}  // namespace morvu::i32::fast
