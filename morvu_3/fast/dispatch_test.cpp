#include "morvu_3/fast/dispatch.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/loader_testing.h"
#include "tests/support/list_table.h"

namespace morvu::i32::fast {
namespace {

using DispatchTest = test::THeapTest;

// The input's size decides, unless a test has set a way: up to
// kPlainInputBytes the plain steps take it all, past it the fast tier the
// rest of the run.
TEST_F(DispatchTest, TheInputsSizeChoosesTheWayUnlessATestSetsOne) {
  struct TCase {
    std::uint64_t InputBytes;
    std::optional<TLoadPath> Set;
    TLoadPath Load;
    bool Lists;
  };
  const TCase cases[] = {
      {0, std::nullopt, TLoadPath::Reference, false},
      {kPlainInputBytes, std::nullopt, TLoadPath::Reference, false},
      {kPlainInputBytes + 1, std::nullopt, Machine.Load, true},
      {1, TLoadPath::Words, TLoadPath::Words, false},
      {kPlainInputBytes + 1, TLoadPath::Reference, TLoadPath::Reference, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.InputBytes));
    const std::optional<TLoadPath> previous = SetLoadPath(c.Set);
    EXPECT_EQ(LoadPathFor(c.InputBytes), c.Load);
    EXPECT_EQ(FastLists(), c.Lists);
    SetLoadPath(previous);
  }
}

// A load of a learner's file leaves the insertion and the printer to the plain
// steps; one byte more hands them to the fast tier.
TEST_F(DispatchTest, TheLoadDecidesForTheInsertionAndThePrinter) {
  for (const std::uint64_t size : {kPlainInputBytes, kPlainInputBytes + 1}) {
    PNode head = nullptr;
    LoadFromBytes(head, std::string(static_cast<std::size_t>(size), ' '));
    EXPECT_EQ(FastLists(), size > kPlainInputBytes) << size;
  }
}

// Every answer the processor may give: each feature takes only its own way,
// and a way the build lacks is never chosen.
TEST(Dispatch, EachFeatureTakesItsOwnWayWhereTheBuildHasIt) {
  struct TCase {
    TProcessorFeatures Features;
    TLoadPath Load;
    TFillRoom FillRoom;
  };
  const TLoadPath chunks = loader::kHasChunks ? TLoadPath::Chunks : TLoadPath::Words;
  const TLoadPath avx2 = loader::kHasChunksAvx2 ? TLoadPath::ChunksAvx2 : chunks;
  const TCase cases[] = {
      {{false, false}, chunks, FillRoomPlain},
      {{false, true}, chunks, FillRoomLzcnt},
      {{true, false}, avx2, FillRoomPlain},
      {{true, true}, avx2, FillRoomLzcnt},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Features.Avx2) + std::to_string(c.Features.Lzcnt));
    const TWays ways = WaysFor(c.Features);
    EXPECT_EQ(ways.Load, c.Load);
    EXPECT_EQ(ways.FillRoom, c.FillRoom);
  }
}

// The printer goes with the load's way: several values at once with the
// AVX2 chunks, where the build has that printer, and one at a time with the
// others, so a test that holds the load to a way holds the printer to it too.
TEST(Dispatch, ThePrinterGoesWithTheLoadsWay) {
  struct TCase {
    TLoadPath Load;
    TFillRoom FillRoom;
  };
#ifdef MORVU_PRINT_LANES
  const TFillRoom lanes = FillRoomLanesAvx2;
#else
  const TFillRoom lanes = Machine.FillRoom;
#endif
  const TCase cases[] = {{TLoadPath::Reference, Machine.FillRoom},
                         {TLoadPath::Words, Machine.FillRoom},
                         {TLoadPath::Chunks, Machine.FillRoom},
                         {TLoadPath::ChunksAvx2, lanes}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Load));
    EXPECT_EQ(FillRoomFor(c.Load), c.FillRoom);
  }
}

}  // namespace
}  // namespace morvu::i32::fast
