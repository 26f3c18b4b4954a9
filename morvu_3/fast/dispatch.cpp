#include "morvu_3/fast/dispatch.h"

#include <algorithm>
#include <optional>

#include "morvu_3/fast/dispatch_testing.h"

namespace morvu::i32::fast {

TChoice Choice;

std::optional<TLoadPath> SetLoadPath(std::optional<TLoadPath> path) noexcept {
  const std::optional<TLoadPath> previous = Choice.Load;
  Choice.Load = path;
  if (path.has_value()) Choice.Load = std::min(*path, kFastestLoadPath);
  return previous;
}

std::optional<bool> SetFastLists(std::optional<bool> fast) noexcept {
  const std::optional<bool> previous = Choice.Lists;
  Choice.Lists = fast;
  return previous;
}

}  // namespace morvu::i32::fast
