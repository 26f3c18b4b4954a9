// A file of its own only to keep these values out of the optimiser's sight in
// loader_chunks_sse2.cpp: there each is read as an operand from memory, where
// a constant would cost a 64-bit immediate load or shifts and adds on every
// number (lane_steps.h).
#include "morvu_3/fast/lane_steps.h"

namespace morvu::i32 {

const TLaneSteps kLaneSteps = {
    10 * 256 + 1,
    0x00FF00FF00FF00FF,
    100 * 65536 + 1,
    0x0000FFFF0000FFFF,
    10000 * (std::uint64_t{1} << 32) + 1,
    100000000,
};

}  // namespace morvu::i32
