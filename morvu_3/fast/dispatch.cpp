#include "morvu_3/fast/dispatch.h"

#include <algorithm>
#include <optional>

#include "morvu_3/fast/dispatch_testing.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <cpuid.h>
#define MORVU_ASK_X86 1
#endif

namespace morvu::i32::fast {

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
  features.Lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_LZCNT) != 0;
#elif defined(__wasm__)
  // Every engine counts leading zeros in one instruction (i32.clz).
  features.Lzcnt = true;
#endif
  return features;
}

TWays WaysFor(TProcessorFeatures features) noexcept {
  TWays ways{TLoadPath::Words, features.Lzcnt ? FillRoomLzcnt : FillRoomPlain};
  if (loader::kHasChunks) ways.Load = TLoadPath::Chunks;
  if (loader::kHasChunksAvx2 && features.Avx2) ways.Load = TLoadPath::ChunksAvx2;
  return ways;
}

const TWays Machine = WaysFor(ProcessorFeatures());

TChoice Choice;

std::optional<TLoadPath> SetLoadPath(std::optional<TLoadPath> path) noexcept {
  const std::optional<TLoadPath> previous = Choice.Load;
  Choice.Load = path;
  if (path.has_value()) Choice.Load = std::min(*path, Machine.Load);
  return previous;
}

std::optional<bool> SetFastLists(std::optional<bool> fast) noexcept {
  const std::optional<bool> previous = Choice.Lists;
  Choice.Lists = fast;
  return previous;
}

}  // namespace morvu::i32::fast
