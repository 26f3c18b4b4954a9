// morvu_3's fast printer against the reference element format: every way this
// machine runs, on the values whose length or sign is at an edge and on
// random ones, in list order, with the room's end where it stops.
#include "morvu_3/fast/print_elements.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "list/format/element_format.h"
#include "list/runtime/std_output.h"
#include "morvu_3/choice/choice.h"
#include "tests/support/list_table.h"
#include "tests/support/node_heap_fixture.h"

namespace morvu::i32::fast {
namespace {

struct TWay {
  const char* Name;
  TFillRoom Fill;
  bool Runs;
};

std::vector<TWay> Ways() {
  return {{"Plain", FillRoomPlain, true}, {"Lzcnt", FillRoomLzcnt, kMachineFeatures.Lzcnt}};
}

// The reference's text for the values, each with its blank.
std::string Reference(const test::TValues& values) {
  std::string text;
  for (std::int64_t value : values) {
    char element[kMaxElementChars];
    text.append(element, FormatElement(element, static_cast<std::int32_t>(value)));
  }
  return text;
}

test::TValues EdgeValues() {
  test::TValues values = {0, std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::max()};
  for (std::int64_t power = 1; power <= 1000000000; power *= 10) {
    for (std::int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(static_cast<std::int32_t>(-v));
    }
  }
  std::mt19937 rng(31);
  for (int i = 0; i < 20000; ++i)
    values.push_back(static_cast<std::int32_t>(rng() >> (rng() % 32)));
  return values;
}

class FillRoomWay : public test::THeapTest, public testing::WithParamInterface<TWay> {
 protected:
  void SetUp() override {
    if (!GetParam().Runs)
      GTEST_SKIP() << "this processor counts no leading zeros in one instruction";
  }
};

// The whole list into a room that holds it: the reference's bytes, and not
// one byte written past them but the element's own reach.
TEST_P(FillRoomWay, WritesWhatTheReferenceWrites) {
  const test::TValues values = EdgeValues();
  const std::string expected = Reference(values);
  PNode head = test::MakeHeaderList<TNode>(values);
  std::string room(expected.size() + 4 * kMaxElementChars, '#');
  char* next = room.data();
  PNode node = head->Next;
  while (node != nullptr) node = GetParam().Fill(node, next, room.data() + expected.size() + 1);
  EXPECT_EQ(std::string(room.data(), next), expected);
  EXPECT_EQ(room.substr(expected.size() + kMaxElementChars),
            std::string(3 * kMaxElementChars, '#'));
}

// It stops once `next` reaches `stop`, having written at most two elements
// past the last test, so the room the caller leaves is never overrun.
TEST_P(FillRoomWay, StopsWithinTwoElementsOfTheStop) {
  const test::TValues values(100, std::numeric_limits<std::int32_t>::min());
  PNode head = test::MakeHeaderList<TNode>(values);
  for (std::size_t stop = 1; stop < 40; ++stop) {
    std::string room(stop + 2 * kMaxElementChars, '#');
    char* next = room.data();
    const PNode rest = GetParam().Fill(head->Next, next, room.data() + stop);
    const auto written = static_cast<std::size_t>(next - room.data());
    EXPECT_GE(written, stop) << "stop " << stop;
    EXPECT_LE(written, stop - 1 + 2 * kMaxElementChars) << "stop " << stop;
    EXPECT_EQ(room.substr(0, written),
              Reference(test::TValues(written / kMaxElementChars, values[0])));
    EXPECT_NE(rest, nullptr);
  }
}

// Through standard output's held room, which leaves the room for two
// elements of the longest kind past the stop it gives: into a room of every
// size near that, the longest values, and not one byte written past its end.
TEST_P(FillRoomWay, ThroughTheHeldRoomWritesNothingPastItsEnd) {
  const test::TValues values(100, std::numeric_limits<std::int32_t>::min());
  PNode head = test::MakeHeaderList<TNode>(values);
  const THeldRoom held = HeldRoom;
  for (std::size_t size = 1; size < 6 * kMaxElementChars; ++size) {
    std::string room(size + 4 * kMaxElementChars, '#');
    HeldRoom = {room.data(), room.data() + size};
    const PNode rest = FillHeldRoom(head->Next, GetParam().Fill);
    const auto written = static_cast<std::size_t>(HeldRoom.Next - room.data());
    HeldRoom = held;
    EXPECT_EQ(room.substr(size), std::string(4 * kMaxElementChars, '#')) << "room " << size;
    EXPECT_LE(written, size) << "room " << size;
    EXPECT_EQ(room.substr(0, written),
              Reference(test::TValues(written / kMaxElementChars, values[0])));
    // It writes whenever the room holds more than two elements.
    EXPECT_EQ(rest == head->Next, size <= 2 * kMaxElementChars) << "room " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, FillRoomWay, testing::ValuesIn(Ways()),
                         [](const auto& test) { return std::string(test.param.Name); });

}  // namespace
}  // namespace morvu::i32::fast
