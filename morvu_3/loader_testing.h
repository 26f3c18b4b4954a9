// What only the tests, the fuzzer and the benchmarks reach: the load over
// bytes in memory, and the dispatcher's switch that chooses its ways.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/fast/dispatch_testing.h"
#include "morvu_3/loader.h"

namespace morvu::i32 {

// The whole load over bytes already in memory, fed in blocks of the sizes
// `pieces` gives in turn (each at least 1), or all at once when it is empty:
// the list is the same however the bytes are cut.
inline void LoadFromBytes(PNode& Header, std::string_view bytes,
                          std::span<const std::size_t> pieces = {}) {
  TLoader loader;
  StartLoad(loader, Header);
  std::size_t next_piece = 0;
  std::string_view block;
  do {
    const std::size_t n = pieces.empty()
                              ? bytes.size()
                              : std::min(bytes.size(), pieces[next_piece++ % pieces.size()]);
    block = bytes.substr(0, n);
    bytes.remove_prefix(n);
  } while (FeedLoad(loader, block));
}

}  // namespace morvu::i32
