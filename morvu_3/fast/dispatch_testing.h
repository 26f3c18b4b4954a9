// What only the tests, the fuzzer and the benchmarks reach of the
// dispatcher: its switch (fast/dispatch.cpp).
#pragma once

#include <optional>

#include "morvu_3/fast/dispatch.h"

namespace morvu::i32::fast {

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

}  // namespace morvu::i32::fast
