// What only the tests, the fuzzer and the benchmarks reach: the dispatcher's
// switch and the load over bytes in memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/fast/dispatch.h"
#include "morvu_3/loader.h"

namespace morvu::i32 {

namespace fast {

// From the next block on, the loader reads with the ways up to `path` (at
// most the fastest the machine has), or by the input's size when it is
// empty. Returns the setting before.
std::optional<TLoadPath> SetLoadPath(std::optional<TLoadPath> path) noexcept;

// The insertion and the printer take the fast tier's ways, or not, or follow
// the load when `fast` is empty. Returns the setting before.
std::optional<bool> SetFastLists(std::optional<bool> fast) noexcept;

// The insertion and the printer take the fast tier's ways, or not, while it
// lives.
class TFastListsScope {
 public:
  explicit TFastListsScope(bool fast) : Previous(SetFastLists(fast)) {}
  ~TFastListsScope() { SetFastLists(Previous); }
  TFastListsScope(const TFastListsScope&) = delete;
  TFastListsScope& operator=(const TFastListsScope&) = delete;

 private:
  std::optional<bool> Previous;
};

}  // namespace fast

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
