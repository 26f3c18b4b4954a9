/*
 * Constants for joining decimal digits pairwise: bytes 1, 2 times 10 * 256 + 1 give 12 in the
 * second byte.
 */
#include "morvu_3/lane_steps.h"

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
