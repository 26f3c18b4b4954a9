// The load and the store count lanes from the first byte in memory, on either
// byte order: a build for a machine of the other order that loses the byte
// swap reads and writes every word backwards, and fails here.
#include "list/format/byte_lanes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/eight_bytes.h"

namespace morvu {
namespace {

TEST(LoadFirstByteLowest, PutsTheFirstByteInTheLowestLane) {
  test::TEightBytes bytes("\x01\x02\x03\x04\x05\x06\x07\x08");
  EXPECT_EQ(LoadFirstByteLowest(bytes.Get()), 0x0807060504030201u);
}

// The digits are assembled in a word with the first character in its lowest
// lane; a store in the machine's own order would print them backwards on a
// big-endian machine.
TEST(StoreLowByteFirst, WritesTheLowestLaneFirst) {
  char text[9] = {};
  StoreLowByteFirst(text + 1, 0x3837363534333231u);
  EXPECT_EQ(std::string(text + 1, 8), "12345678");
}

}  // namespace
}  // namespace morvu
