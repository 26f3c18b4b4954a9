// The printer of several values at once against std::to_chars, on the values
// at the edges of each length and sign, in every lane of a step of eight, on
// lists that end at every place in a step, and with the room's end anywhere:
// what runs everywhere, under the sanitizers and emulators too. Every 32-bit
// value goes through it in print_lanes_all_test.cpp, in the release build.
#include "morvu_3/fast/print_lanes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "list/format/element_format.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/fast/print_elements.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu::i32::fast {
namespace {

// The text std::to_chars gives the values, each followed by a blank.
std::string ToChars(const test::TValues& values) {
  std::string text;
  for (std::int64_t value : values) {
    char digits[16];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, static_cast<std::int32_t>(value));
    text.append(digits, end.ptr);
    text += ' ';
  }
  return text;
}

// 0, 1 and -1, each power of ten and its neighbours with either sign, and
// the bounds: every length from 1 to 11 with its sign, at its ends.
test::TValues EdgeValues() {
  test::TValues values = {0,
                          1,
                          -1,
                          std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max(),
                          std::numeric_limits<std::int32_t>::min() + 1};
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  return values;
}

// The edge values eight times over, each time one place further on, so that
// each of them comes in each lane of a step, beside every length.
test::TValues EdgesInEveryLane() {
  const test::TValues edges = EdgeValues();
  test::TValues values;
  for (std::size_t shift = 0; shift < 8; ++shift) {
    values.insert(values.end(), shift, 7);
    values.insert(values.end(), edges.begin(), edges.end());
  }
  return values;
}

// The ways of several values at once this build has, each marked whether
// this processor runs it.
struct TLanesWay {
  const char* Name;
  TFillRoom Fill;
  bool Runs;
  friend void PrintTo(const TLanesWay& way, std::ostream* os) { *os << way.Name; }
};

std::vector<TLanesWay> LanesWays() {
#ifdef MORVU_PRINT_LANES
  return {{"Avx2", FillRoomLanesAvx2, kMachineFeatures.Avx2}};
#else
  return {};
#endif
}

class FillRoomLanes : public test::THeapTest, public testing::WithParamInterface<TLanesWay> {
 protected:
  void SetUp() override {
    if (!GetParam().Runs) GTEST_SKIP() << "this processor has no " << GetParam().Name;
  }

  // The text of the list of `values` through the way into a room that ends
  // `room` bytes on (all of it, when the list fits), called again from where
  // it stopped while the room holds two elements more, as FillHeldRoom does;
  // fails where a byte at or past the room's end changed.
  std::string Print(const test::TValues& values, std::size_t room) {
    PNode node = test::MakeHeaderList<TNode>(values)->Next;
    std::string buffer(room + 64, '#');
    char* next = buffer.data();
    const char* const limit = buffer.data() + room;
    while (node != nullptr && limit - next > static_cast<std::ptrdiff_t>(2 * kMaxElementChars))
      node = GetParam().Fill(node, next, limit - 2 * kMaxElementChars);
    EXPECT_EQ(buffer.substr(room), std::string(64, '#')) << "written past the room";
    return {buffer.data(), next};
  }
};

// Every edge value in every lane, in a room that holds them all.
TEST_P(FillRoomLanes, WritesWhatToCharsWrites) {
  const test::TValues values = EdgesInEveryLane();
  const std::string expected = ToChars(values);
  EXPECT_EQ(Print(values, expected.size() + 2 * kMaxElementChars), expected);
}

// A list that ends at each place of a step of eight, or of the second one,
// of short values and of the longest.
TEST_P(FillRoomLanes, WritesEachElementOfAListEndingAnywhere) {
  for (const std::int64_t value : {std::int64_t{5}, std::int64_t{-2147483648}}) {
    for (std::size_t count = 1; count <= 17; ++count) {
      const test::TValues values(count, value);
      const std::string expected = ToChars(values);
      EXPECT_EQ(Print(values, expected.size() + 2 * kMaxElementChars), expected)
          << count << " of " << value;
    }
  }
}

// A room that ends anywhere: the way writes a whole element at a time and
// stops with no byte past the room's end, on the longest elements and on
// the edge values; what it wrote is the list's text so far.
TEST_P(FillRoomLanes, StopsAtTheRoomsEndWhereverItIs) {
  for (const test::TValues& values :
       {test::TValues(40, -2147483648), test::TValues(EdgesInEveryLane())}) {
    const std::string expected = ToChars(values);
    for (std::size_t room = 2 * kMaxElementChars + 1; room < 300; ++room) {
      const std::string written = Print(values, room);
      EXPECT_EQ(written, expected.substr(0, written.size())) << "room " << room;
      EXPECT_GE(written.size() + 2 * kMaxElementChars, room) << "room " << room;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FillRoomLanes, testing::ValuesIn(LanesWays()),
                         [](const auto& test) { return std::string(test.param.Name); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FillRoomLanes);

}  // namespace
}  // namespace morvu::i32::fast
