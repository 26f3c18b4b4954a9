// Every 32-bit value through each of morvu_3's fast printers that this
// processor runs, against std::to_chars: in the release build on the machine
// itself only, where it takes seconds on every core there is (7 on 15, 30 on
// two); under the sanitizers and emulators the edge tables of
// print_lanes_test.cpp stand for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "list/format/element_format.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/fast/print_elements.h"
#include "morvu_3/fast/print_lanes.h"

namespace morvu::i32::fast {
namespace {

struct TWay {
  const char* Name;
  TFillRoom Fill;
};

std::vector<TWay> WaysOfThisProcessor() {
  std::vector<TWay> ways = {{"Plain", FillRoomPlain}};
  if (kMachineFeatures.Lzcnt) ways.push_back({"Lzcnt", FillRoomLzcnt});
#ifdef MORVU_PRINT_LANES
  if (kMachineFeatures.Avx2) ways.push_back({"LanesAvx2", FillRoomLanesAvx2});
#endif
  return ways;
}

constexpr std::size_t kSlice = std::size_t{1} << 16;
constexpr std::uint64_t kSlices = (std::uint64_t{1} << 32) / kSlice;

// The first value of a slice whose text differs, by way.
struct TMismatch {
  std::string Way;
  std::int32_t Value;
};

// The slice's values through `way`, in a list, into a room that holds them,
// called again where it stops, as FillHeldRoom does: the first value whose
// text is not `expected`'s, if any.
std::optional<std::int32_t> FirstMismatch(const TWay& way, const std::vector<TNode>& nodes,
                                          const std::string& expected, std::string& room) {
  PNode node = const_cast<PNode>(nodes.data());
  char* next = room.data();
  const char* const limit = room.data() + room.size();
  while (node != nullptr && limit - next > static_cast<std::ptrdiff_t>(2 * kMaxElementChars))
    node = way.Fill(node, next, limit - 2 * kMaxElementChars);
  const auto written = static_cast<std::size_t>(next - room.data());
  if (node == nullptr && written == expected.size() &&
      std::memcmp(room.data(), expected.data(), written) == 0)
    return std::nullopt;
  std::size_t at = 0;
  for (const TNode& element : nodes) {
    char text[kMaxElementChars];
    const auto size = static_cast<std::size_t>(
        std::to_chars(text, text + sizeof text, element.Value).ptr - text + 1);
    if (at + size > written || std::memcmp(room.data() + at, expected.data() + at, size) != 0)
      return element.Value;
    at += size;
  }
  return nodes.back().Value;  // more than the list's text
}

TEST(PrintEveryValue, EachWayWritesWhatToCharsWrites) {
  const std::vector<TWay> ways = WaysOfThisProcessor();
  std::atomic<std::uint64_t> next_slice{0};
  std::mutex lock;
  std::vector<TMismatch> mismatches;
  auto work = [&] {
    std::vector<TNode> nodes(kSlice);
    for (std::size_t i = 0; i + 1 < kSlice; ++i) nodes[i].Next = &nodes[i + 1];
    nodes.back().Next = nullptr;
    std::string expected;
    std::string room(kSlice * kMaxElementChars + 4 * kMaxElementChars, '#');
    for (std::uint64_t slice; (slice = next_slice++) < kSlices;) {
      expected.clear();
      auto bits = static_cast<std::uint32_t>(slice * kSlice);
      for (TNode& node : nodes) {
        node.Value = static_cast<std::int32_t>(bits++);
        char text[kMaxElementChars];
        expected.append(text, std::to_chars(text, text + sizeof text, node.Value).ptr);
        expected += ' ';
      }
      for (const TWay& way : ways) {
        const std::optional<std::int32_t> value = FirstMismatch(way, nodes, expected, room);
        if (!value.has_value()) continue;
        const std::lock_guard<std::mutex> hold(lock);
        mismatches.push_back({way.Name, *value});
      }
    }
  };
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
  for (std::thread& thread : threads) thread = std::thread(work);
  for (std::thread& thread : threads) thread.join();
  for (const TMismatch& mismatch : mismatches)
    ADD_FAILURE() << mismatch.Way << " writes another text for " << mismatch.Value;
}

}  // namespace
}  // namespace morvu::i32::fast
