// The multipliers and masks of the loader's eight-lane digit value.
#pragma once

#include <cstdint>

namespace morvu::i32 {

struct TLaneSteps {
  std::uint64_t PairUp;    // 10 * 256 + 1: each pair of lanes into one
  std::uint64_t Pairs;     // the lanes that hold a pair
  std::uint64_t QuadUp;    // 100 * 65536 + 1: pairs of pairs
  std::uint64_t Quads;     // the lanes that hold four digits
  std::uint64_t OctUp;     // 10000 * 2^32 + 1: both fours
  std::uint64_t HighPair;  // 10^8, the weight of a ninth and tenth digit
};

// Defined in lane_steps.cpp, out of the compiler's sight where they are used,
// so that each is an operand in memory: seen as constants, they cost a
// 64-bit immediate load or three shifts and adds each, on every number.
extern const TLaneSteps kLaneSteps;

}  // namespace morvu::i32
