// Word-at-a-time code treats a 64-bit word as eight byte lanes.
#pragma once

#include <cstdint>

namespace morvu {

// Multiplied by a byte value, gives that byte in every lane.
inline constexpr std::uint64_t kEachByte = 0x0101010101010101u;

}  // namespace morvu
