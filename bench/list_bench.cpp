// The list operations and the loader in-process, over lists and bytes in memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "list/list_core.h"
#include "morvu_10/remove_last_negative.h"
#include "morvu_3/insert_abs.h"
#include "morvu_3/load_from_file.h"
#include "morvu_5/is_progression.h"
#include "morvu_7/append_max_plus_one.h"
#include "morvu_9/remove_outside_range.h"

namespace {

template <class Node>
Node* BuildHeaderList(const std::vector<int>& values) {
  Node* head = morvu::NewNode<Node>();
  Node* tail = head;
  for (int v : values) {
    Node* node = morvu::NewNode<Node>();
    node->Value = static_cast<decltype(node->Value)>(v);
    node->Next = nullptr;
    tail->Next = node;
    tail = node;
  }
  tail->Next = nullptr;
  return head;
}

template <class Node>
void ReleaseList(Node* node) {
  while (node != nullptr) {
    Node* next = node->Next;
    morvu::DisposeNode(node);
    node = next;
  }
}

std::vector<int> RandomValues(std::int64_t count, int low, int high) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> draw(low, high);
  std::vector<int> values(static_cast<std::size_t>(count));
  for (int& v : values) v = draw(random);
  return values;
}

void BM_RemoveOutsideRange(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -50, 50);
  for (auto _ : state) {
    state.PauseTiming();
    morvu::i8::PNode head = BuildHeaderList<morvu::i8::TNode>(values);
    state.ResumeTiming();
    morvu::i8::RemoveOutsideRange(head);
    state.PauseTiming();
    ReleaseList(head);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RemoveOutsideRange)->Arg(20)->Arg(1 << 20);

void BM_RemoveLastNegative(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -50, 50);
  morvu::i8::PNode head = BuildHeaderList<morvu::i8::TNode>(values);
  for (auto _ : state) {
    morvu::i8::RemoveLastNegative(head);
    benchmark::DoNotOptimize(head->Next);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ReleaseList(head);
}
BENCHMARK(BM_RemoveLastNegative)->Arg(20)->Arg(1 << 20);

void BM_InsertAbsAfterNegatives(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -1000000, 1000000);
  for (auto _ : state) {
    state.PauseTiming();
    morvu::i32::PNode head = BuildHeaderList<morvu::i32::TNode>(values);
    state.ResumeTiming();
    morvu::i32::InsertAbsAfterNegatives(head);
    state.PauseTiming();
    ReleaseList(head);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertAbsAfterNegatives)->Arg(1 << 20);

// First-element lists: the header-node builder's elements, without the header.
void BM_IsProgression(benchmark::State& state) {
  std::vector<int> values(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<int>(3 * i);
  morvu::i32::PNode header = BuildHeaderList<morvu::i32::TNode>(values);
  morvu::i32::PNode head = header->Next;
  for (auto _ : state) benchmark::DoNotOptimize(morvu::i32::IsProgression(head));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ReleaseList(header);
}
BENCHMARK(BM_IsProgression)->Arg(1 << 20);

void BM_AppendMaxPlusOne(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -1000000, 1000000);
  morvu::i32::PNode header = BuildHeaderList<morvu::i32::TNode>(values);
  morvu::i32::PNode head = header->Next;
  for (auto _ : state) {
    morvu::i32::AppendMaxPlusOne(head);
    state.PauseTiming();
    // Take the appended tail off again so every pass walks the same list.
    morvu::i32::PNode before = head;
    while (before->Next->Next != nullptr) before = before->Next;
    morvu::DisposeNode(before->Next);
    before->Next = nullptr;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  ReleaseList(header);
}
BENCHMARK(BM_AppendMaxPlusOne)->Arg(1 << 16);

// The loader over bytes in memory: short decimal tokens, the common case.
void BM_LoadFromBytes(benchmark::State& state) {
  std::vector<int> values = RandomValues(state.range(0), -999999999, 999999999);
  std::string bytes;
  for (int v : values) bytes += std::to_string(v) + ' ';
  for (auto _ : state) {
    morvu::i32::PNode head = nullptr;
    morvu::i32::LoadFromBytes(head, bytes);
    state.PauseTiming();
    ReleaseList(head);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadFromBytes)->Arg(1 << 20);

void BM_FormatElement(benchmark::State& state) {
  std::vector<int> values = RandomValues(1 << 16, -999999999, 999999999);
  char text[morvu::kMaxElementChars];
  for (auto _ : state) {
    for (int v : values) benchmark::DoNotOptimize(morvu::FormatElement(text, v));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}
BENCHMARK(BM_FormatElement);

}  // namespace

BENCHMARK_MAIN();
