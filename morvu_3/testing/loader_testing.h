// What only the tests, the fuzzer and the benchmarks reach: the load over
// bytes in memory, by the plain step or by a way of the fast tier.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/fast/fast_tier.h"
#include "morvu_3/loader.h"

namespace morvu::i32 {

// The whole load over bytes already in memory, fed in blocks of the sizes
// `pieces` gives in turn (each at least 1), or all at once when it is empty:
// the list is the same however the bytes are cut. By the plain FeedLoad for
// Reference, else by the fast tier's ways up to `path`.
inline void LoadFromBytes(PNode& Header, std::string_view bytes,
                          std::span<const std::size_t> pieces = {},
                          fast::TLoadPath path = fast::TLoadPath::Reference) {
  TLoader loader;
  StartLoad(loader, Header);
  std::size_t next_piece = 0;
  bool more = true;
  while (more) {
    const std::size_t n = pieces.empty()
                              ? bytes.size()
                              : std::min(bytes.size(), pieces[next_piece++ % pieces.size()]);
    const std::string_view block = bytes.substr(0, n);
    bytes.remove_prefix(n);
    more = path == fast::TLoadPath::Reference ? FeedLoad(loader, block)
                                              : fast::FeedLoad(loader, block, path);
  }
}

}  // namespace morvu::i32
