/*
 * Decides between the plain steps and the fast tier, then routes each step accordingly. Processor
 * features are read during static initialization; ChooseWays combines them with the input size or
 * a forced way into a TWays, and the three step functions branch on its Fast flag.
 */
#include "morvu_3/choice/choice.h"

#include <algorithm>

#include "list/platform/platform.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/print_lanes.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/load_from_file.h"
#include "morvu_3/print_values.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define MORVU_ASK_X86 1
#endif

namespace morvu::i32 {

TProcessorFeatures ProcessorFeatures() noexcept {
  TProcessorFeatures features{false, false};
#ifdef MORVU_ASK_X86
  // Perhaps before the C library's own start-up has asked, so ask it to.
  __builtin_cpu_init();
  features.Avx2 = loader::kHasChunksAvx2 && __builtin_cpu_supports("avx2") &&
                  __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
  // Not every compiler's feature test knows this one: the processor's own
  // bit for it (extended leaf 0x80000001, ECX bit 5).
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid returns 0 when the processor lacks this leaf, so ecx is tested only after it
  // succeeds.
  features.Lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
#elif defined(__wasm__)
  // Every engine counts leading zeros in one instruction (i32.clz).
  features.Lzcnt = true;
#endif
  return features;
}

const TProcessorFeatures kMachineFeatures = ProcessorFeatures();

TWays ChooseWays(std::optional<std::uint64_t> input_bytes, std::optional<TLoadPath> forced,
                 TProcessorFeatures features) noexcept {
  TWays ways{false, TLoadPath::Words, features.Lzcnt ? fast::FillRoomLzcnt : fast::FillRoomPlain};
  if (loader::kHasChunks) ways.Load = TLoadPath::Chunks;
  if (loader::kHasChunksAvx2 && features.Avx2) ways.Load = TLoadPath::ChunksAvx2;
  if (forced.has_value()) {
    ways.Fast = *forced != TLoadPath::Reference;
    // The smaller enumerator wins, so forcing can lower the load but not raise it: ChunksAvx2
    // forced where only Chunks is available gives Chunks.
    ways.Load = std::min(*forced, ways.Load);
  } else {
    // An unknown size stays plain, as do 16384 bytes; 16385 goes fast.
    ways.Fast = input_bytes.has_value() && *input_bytes > kPlainInputBytes;
  }
#ifdef MORVU_PRINT_LANES
  // Tested after the clamp, so a load forced down to Chunks keeps the printer chosen by Lzcnt.
  if (ways.Load == TLoadPath::ChunksAvx2) ways.FillRoom = fast::FillRoomLanesAvx2;
#endif
  return ways;
}

std::optional<std::uint64_t> InputFileSize() noexcept {
  std::uint64_t size = 0;
  // A nonzero result becomes no size, which ChooseWays treats like a small input.
  if (RegularFileSize(kInputFileName, size) != 0) return std::nullopt;
  return size;
}

void LoadFromFile(PNode& Header, const TWays& ways) {
  if (ways.Fast) {
    fast::LoadFromFile(Header, ways.Load);
  } else {
    // One argument selects the plain overload, so this does not recurse.
    LoadFromFile(Header);
  }
}

void InsertAbsAfterNegatives(PNode& Header, const TWays& ways) {
  if (ways.Fast) {
    fast::InsertAbsAfterNegatives(Header);
  } else {
    InsertAbsAfterNegatives(Header);
  }
}

void PrintValues(PNode& Header, const TWays& ways) {
  if (ways.Fast) {
    fast::PrintValues(Header, ways.FillRoom);
  } else {
    PrintValues(Header);
  }
}

}  // namespace morvu::i32
