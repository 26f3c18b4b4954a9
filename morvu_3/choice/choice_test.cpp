#include "morvu_3/choice/choice.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/print_lanes.h"

namespace morvu::i32 {
namespace {

constexpr TLoadPath kChunks = loader::kHasChunks ? TLoadPath::Chunks : TLoadPath::Words;
constexpr TLoadPath kAvx2 = loader::kHasChunksAvx2 ? TLoadPath::ChunksAvx2 : kChunks;

// The printer beside the AVX2 chunks, where the build has both; `other`
// elsewhere.
fast::TFillRoom LanesOr(fast::TFillRoom other) {
#ifdef MORVU_PRINT_LANES
  if (kAvx2 == TLoadPath::ChunksAvx2) return fast::FillRoomLanesAvx2;
#endif
  return other;
}

// The input's size decides, unless a test forces a way: up to
// kPlainInputBytes, or with no size known, the plain steps take it all;
// past it the fast tier, with the machine's fastest ways.
TEST(Choice, TheInputsSizeChoosesUnlessAWayIsForced) {
  struct TCase {
    std::optional<std::uint64_t> InputBytes;
    std::optional<TLoadPath> Forced;
    bool Fast;
    TLoadPath Load;
  };
  const TProcessorFeatures all{true, true};
  const TCase cases[] = {
      {std::nullopt, std::nullopt, false, kAvx2},
      {0, std::nullopt, false, kAvx2},
      {kPlainInputBytes, std::nullopt, false, kAvx2},
      {kPlainInputBytes + 1, std::nullopt, true, kAvx2},
      {std::uint64_t{1} << 40, std::nullopt, true, kAvx2},
      {1, TLoadPath::Words, true, TLoadPath::Words},
      {std::nullopt, TLoadPath::Chunks, true, kChunks},
      {kPlainInputBytes + 1, TLoadPath::Reference, false, TLoadPath::Reference},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.InputBytes ? std::to_string(*c.InputBytes) : "no size");
    const TWays ways = ChooseWays(c.InputBytes, c.Forced, all);
    EXPECT_EQ(ways.Fast, c.Fast);
    if (ways.Fast || c.Forced) {
      EXPECT_EQ(ways.Load, c.Load);
    }
  }
}

// Every answer the processor may give: each feature takes only its own way,
// a way the build lacks is never chosen, a way forced past what the
// processor has falls back to the fastest it has, and the printer goes with
// the load's way.
TEST(Choice, EachFeatureTakesItsOwnWayWhereTheBuildHasIt) {
  struct TCase {
    TProcessorFeatures Features;
    std::optional<TLoadPath> Forced;
    TLoadPath Load;
    fast::TFillRoom FillRoom;
  };
  const TCase cases[] = {
      {{false, false}, std::nullopt, kChunks, fast::FillRoomPlain},
      {{false, true}, std::nullopt, kChunks, fast::FillRoomLzcnt},
      {{true, false}, std::nullopt, kAvx2, LanesOr(fast::FillRoomPlain)},
      {{true, true}, std::nullopt, kAvx2, LanesOr(fast::FillRoomLzcnt)},
      {{false, false}, TLoadPath::ChunksAvx2, kChunks, fast::FillRoomPlain},
      {{true, true}, TLoadPath::ChunksAvx2, kAvx2, LanesOr(fast::FillRoomLzcnt)},
      {{false, true}, TLoadPath::Chunks, kChunks, fast::FillRoomLzcnt},
      {{true, false}, TLoadPath::Chunks, kChunks, fast::FillRoomPlain},
      {{true, true}, TLoadPath::Words, TLoadPath::Words, fast::FillRoomLzcnt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Features.Avx2) + std::to_string(c.Features.Lzcnt) + " forced " +
                 std::to_string(c.Forced ? static_cast<int>(*c.Forced) : -1));
    const TWays ways = ChooseWays(kPlainInputBytes + 1, c.Forced, c.Features);
    EXPECT_TRUE(ways.Fast);
    EXPECT_EQ(ways.Load, c.Load);
    EXPECT_EQ(ways.FillRoom, c.FillRoom);
  }
}

#if defined(__x86_64__) && defined(__linux__)
// The flags the kernel found on this processor, from /proc/cpuinfo; empty
// where there is none.
std::set<std::string> KernelFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line)) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    std::set<std::string> flags;
    for (std::string flag; words >> flag;) flags.insert(flag);
    return flags;
  }
  return {};
}
#endif

// The processor's answer as the kernel read it, not as this code's own
// cpuid does: AVX2 with BMI1 and BMI2 (the kernel lists AVX2 only where the
// system saves its registers), and lzcnt, which the kernel calls "abm".
TEST(Choice, TheProcessorsAnswerIsTheKernels) {
#if !defined(__x86_64__) || !defined(__linux__)
  GTEST_SKIP() << "the kernel's processor flags are read on x86-64 Linux";
#else
  const std::set<std::string> flags = KernelFlags();
  if (flags.empty()) GTEST_SKIP() << "no processor flags in /proc/cpuinfo";
  const TProcessorFeatures features = ProcessorFeatures();
  EXPECT_EQ(features.Avx2, loader::kHasChunksAvx2 && flags.contains("avx2") &&
                               flags.contains("bmi1") && flags.contains("bmi2"));
  EXPECT_EQ(features.Lzcnt, flags.contains("abm"));
  EXPECT_EQ(kMachineFeatures.Avx2, features.Avx2);
  EXPECT_EQ(kMachineFeatures.Lzcnt, features.Lzcnt);
#endif
}

}  // namespace
}  // namespace morvu::i32
