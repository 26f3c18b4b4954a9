// The list operations and the loader in-process, over lists and bytes in memory.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/scaling_values.h"
#include "list/format/element_format.h"
#include "list/nodes/node.h"
#include "list/nodes/node_arena.h"
#include "list/nodes/node_heap.h"
#include "morvu_10/remove_last_negative.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/loader.h"
#include "morvu_3/testing/loader_testing.h"
#include "morvu_5/is_progression.h"
#include "morvu_7/append_max_plus_one.h"
#include "morvu_9/remove_outside_range.h"

namespace {

template <class TListNode>
TListNode* BuildHeaderList(const std::vector<int>& values) {
  TListNode* head = morvu::NewNode<TListNode>();
  TListNode* tail = head;
  for (int v : values) {
    TListNode* node = morvu::NewNode<TListNode>();
    node->Value = static_cast<decltype(node->Value)>(v);
    node->Next = nullptr;
    tail->Next = node;
    tail = node;
  }
  tail->Next = nullptr;
  return head;
}

// Nodes of a fresh arena, laid out in list order as a program's are; a list
// built from a free list that earlier passes scrambled would measure cache
// misses instead of the operation. The arena and all its nodes go together.
class TFreshNodes {
 public:
  TFreshNodes() : Arena(new morvu::TNodeArena), Previous(morvu::SetNodeResource(Arena)) {}
  ~TFreshNodes() {
    morvu::SetNodeResource(Previous);
    delete Arena;
  }
  TFreshNodes(const TFreshNodes&) = delete;
  TFreshNodes& operator=(const TFreshNodes&) = delete;

 private:
  morvu::TNodeArena* Arena;
  std::pmr::memory_resource* Previous;
};

std::vector<int> RandomValues(std::int64_t count, int low, int high) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> draw(low, high);
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int& v : values) v = draw(random);
  return values;
}

// Per pass: a fresh list (not timed), the operation (timed).
template <class TListNode, class TOperation>
void TimeOnFreshLists(benchmark::State& state, const std::vector<int>& values,
                      TOperation operation) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<TFreshNodes> nodes(std::in_place);
    TListNode* head = BuildHeaderList<TListNode>(values);
    state.ResumeTiming();
    operation(head);
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

void BM_RemoveOutsideRange(benchmark::State& state) {
  TimeOnFreshLists<morvu::i8::TNode>(
      state, RandomValues(state.range(0), -50, 50),
      [](morvu::i8::PNode& head) { morvu::i8::RemoveOutsideRange(head); });
}
BENCHMARK(BM_RemoveOutsideRange)->Arg(1 << 20);

void BM_RemoveLastNegative(benchmark::State& state) {
  TimeOnFreshLists<morvu::i8::TNode>(
      state, RandomValues(state.range(0), -50, 50),
      [](morvu::i8::PNode& head) { morvu::i8::RemoveLastNegative(head); });
}
BENCHMARK(BM_RemoveLastNegative)->Arg(1 << 20);

void BM_InsertAbsAfterNegatives(benchmark::State& state) {
  // A list of this length comes from an input past the plain steps' size.
  TimeOnFreshLists<morvu::i32::TNode>(
      state, RandomValues(state.range(0), -1000000, 1000000),
      [](morvu::i32::PNode& head) { morvu::i32::fast::InsertAbsAfterNegatives(head); });
}
BENCHMARK(BM_InsertAbsAfterNegatives)->Arg(1 << 20);

// The first-element operations do not change what they walk (the append adds
// one node at the end), so one list serves every pass.
void BM_IsProgression(benchmark::State& state) {
  std::vector<int> values(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(3 * i);
  TFreshNodes nodes;
  morvu::i32::PNode first = BuildHeaderList<morvu::i32::TNode>(values)->Next;
  for (auto _ : state) benchmark::DoNotOptimize(morvu::i32::IsProgression(first));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IsProgression)->Arg(1 << 20);

void BM_AppendMaxPlusOne(benchmark::State& state) {
  TimeOnFreshLists<morvu::i32::TNode>(state, RandomValues(state.range(0), -1000000, 1000000),
                                      [](morvu::i32::PNode& header) {
                                        morvu::i32::PNode first = header->Next;
                                        morvu::i32::AppendMaxPlusOne(first);
                                      });
}
BENCHMARK(BM_AppendMaxPlusOne)->Arg(1 << 20);

// The loader over bytes in memory: short decimal tokens, the common case.
void BM_LoadFromBytes(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -999999999, 999999999);
  std::string bytes;
  for (int v : values) bytes += std::to_string(v) + ' ';
  for (auto _ : state) {
    std::optional<TFreshNodes> nodes(std::in_place);
    morvu::i32::PNode head = nullptr;
    morvu::i32::LoadFromBytes(head, bytes);
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromBytes)->Arg(1 << 20);

// morvu_3's load and insertion over an input of range(0) bytes of the
// scaling benchmark's kind (1 to 10 digits, half negative), by the plain
// steps alone (range(1) 0) or by the fast tier (1): the figures that set
// kPlainInputBytes (morvu_3/choice/choice.h), the size up to which the plain
// steps' CPU time stays under a tenth of a process's start.
void BM_PlainOrFast(benchmark::State& state) {
  namespace i32 = morvu::i32;
  const bool fast_tier = state.range(1) != 0;
  std::mt19937 random(13);
  std::uniform_int_distribution<int> digits(1, 10);
  std::string bytes;
  while (bytes.size() < static_cast<std::size_t>(state.range(0))) {
    std::int64_t value = 1;
    for (int d = digits(random); d > 1; --d) value *= 10;
    value = std::min<std::int64_t>(value + random() % (9 * value), 2147483647);
    bytes += ((random() & 1) != 0 ? "-" : "") + std::to_string(value) + ' ';
  }
  const i32::TWays ways = i32::ChooseWays(
      bytes.size(), fast_tier ? i32::TLoadPath::ChunksAvx2 : i32::TLoadPath::Reference);
  for (auto _ : state) {
    std::optional<TFreshNodes> nodes(std::in_place);
    i32::PNode head = nullptr;
    i32::LoadFromBytes(head, bytes, {}, ways.Fast ? ways.Load : i32::TLoadPath::Reference);
    i32::InsertAbsAfterNegatives(head, ways);
    state.PauseTiming();
    nodes.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainOrFast)->ArgsProduct({{1 << 10, 4 << 10, 16 << 10, 64 << 10, 256 << 10}, {0, 1}});

void BM_FormatElement(benchmark::State& state) {
  std::vector<int> values = RandomValues(1 << 16, -999999999, 999999999);
  char text[morvu::kMaxElementChars];
  for (auto _ : state) {
    for (int v : values) benchmark::DoNotOptimize(morvu::FormatElement(text, v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatElement);

// The values as morvu_3 prints them from the scaling benchmark's input: 1 to
// 10 digits, equally often, half negative and each followed by its absolute
// value, written one after another as into the held buffer. Signs and lengths
// vary from one element to the next here, which the one above does not show.
void BM_FormatElementsInListOrder(benchmark::State& state) {
  const std::vector<std::int32_t> values = ScalingValues(1 << 16);
  std::vector<char> buffer(values.size() * morvu::kMaxElementChars);
  for (auto _ : state) {
    char* out = buffer.data();
    for (std::int32_t v : values) out = morvu::FormatElement(out, v);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatElementsInListOrder);

}  // namespace

BENCHMARK_MAIN();
