// morvu_3's one choice between the plain steps, the exercise, and the fast
// tier (morvu_3/fast/fast_tier.h): made once per run, from the input file's
// size, before anything is read. main.cpp makes it and the three steps follow
// it; tests and benchmarks pass it a way to force.
#pragma once

#include <cstdint>
#include <optional>

#include "list/nodes/node.h"
#include "morvu_3/fast/fast_tier.h"
#include "morvu_3/fast/print_elements.h"

namespace morvu::i32 {

using fast::TLoadPath;

// What this processor has of what a way of this build is compiled for.
struct TProcessorFeatures {
  bool Avx2;   // with BMI1 and BMI2, and a system that saves its registers
  bool Lzcnt;  // the leading-zero count in one instruction
};

// Asks the processor; all false where the build has no way that needs them.
TProcessorFeatures ProcessorFeatures() noexcept;

// The answer, asked once per process, at its start. Not an indirect function
// or a set of compiled clones, which the Windows and the web toolchains lack.
extern const TProcessorFeatures kMachineFeatures;

// The most input, in bytes, that the plain steps take alone: a file of the
// size a learner writes, and more. Up to here the plain load and insertion
// cost under a tenth of the process's own start (BM_PlainOrFast in
// bench/list_bench.cpp; the figures in docs/performance.md), so the fast tier
// would buy nothing a person could notice.
inline constexpr std::uint64_t kPlainInputBytes = std::uint64_t{16} * 1024;

struct TWays {
  bool Fast;                 // the fast tier, else the plain steps alone
  TLoadPath Load;            // the fast load's ways, up to this one
  fast::TFillRoom FillRoom;  // the fast printer's way
};

// The plain steps for an input of at most kPlainInputBytes, or of a size not
// known (a pipe, a device, a missing file); past it the fast tier, with the
// fastest ways of a processor with `features`: the AVX2 chunks where the
// build has them and the processor runs them, else the SSE2 chunks where the
// build has those (morvu_3/fast/loader_chunks.h), else words; the printer
// with the leading-zero count where the processor has it, and with the AVX2
// chunks the one of eight values at once (morvu_3/fast/print_lanes.h), so a
// way forced holds the printer to the processor it stands for. `forced`
// holds the load to the ways up to it whatever the size (Reference: the
// plain steps), and never to one the processor lacks.
TWays ChooseWays(std::optional<std::uint64_t> input_bytes,
                 std::optional<TLoadPath> forced = std::nullopt,
                 TProcessorFeatures features = kMachineFeatures) noexcept;

// The size of the input file when it is a regular file, asked before it is
// opened.
std::optional<std::uint64_t> InputFileSize() noexcept;

// The three steps by the ways chosen.
void LoadFromFile(PNode& Header, const TWays& ways);
void InsertAbsAfterNegatives(PNode& Header, const TWays& ways);
void PrintValues(PNode& Header, const TWays& ways);

}  // namespace morvu::i32
