// A block through the fast ways of the loader, the plain step behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/loader_words.h"
#include "morvu_3/loader.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32::fast {

// `number` behind `tail` from the node arena's current run, as the chunk ways
// take theirs; false, with nothing appended, where that needs a new slab or
// the heap is another one.
[[gnu::always_inline]] inline bool AppendFromRun(PNode& tail, std::int32_t number) {
  if (!TNodeRun::Available()) return false;
  TNodeRun run = TNodeRun::Take();
  if (run.Empty()) return false;
  const PNode node = run.AtCursor<TNode>();
  run.TakeOne();
  run.Return();
  node->Value = number;
  node->Next = nullptr;
  tail->Next = node;
  tail = node;
  return true;
}

// Past the separator or the end mark that ends the token at `p`, or `end`
// when it runs on into the next block.
[[gnu::always_inline]] inline const unsigned char* PastToken(const unsigned char* p,
                                                             const unsigned char* end) {
  using namespace loader;
  while (p != end && kClassOf[*p] != TClass::Separator && kClassOf[*p] != TClass::EndMark) ++p;
  return p == end ? p : p + 1;
}

// The bytes from `from` to `to` through the plain step.
[[gnu::always_inline]] inline void FeedPlainly(TLoader& loader, const unsigned char* from,
                                               const unsigned char* to) {
  morvu::i32::FeedLoad(loader,
                       {reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)});
}

// The bytes of one block: between tokens the chunk way `kChunks` (when the
// build has it), then the word way, take each token they read whole; the
// plain step takes every other token, and raises at one that is no number,
// and each one whose node needs a new slab.
template <loader::TChunkWay kChunks>
[[gnu::always_inline]] inline void FeedBlock(TLoader& loader, const unsigned char* const begin,
                                             const unsigned char* const end) {
  using namespace loader;
  // Held in a local while the block is read, so it stays in a register.
  PNode tail = loader.Tail;
  const unsigned char* p = begin;
  while (p != end) {
    const unsigned char* q = p;
    if (loader.Token.State == TTokenState::Gap) {
      if constexpr ((kChunks == TChunkWay::Sse2 && kHasChunks) ||
                    (kChunks == TChunkWay::Avx2 && kHasChunksAvx2)) {
        while (p - begin < kChunkLead && p != end && kClassOf[*p] == TClass::Separator) ++p;
        if (p - begin >= kChunkLead && end - p >= kChunkBytes) {
          p = kChunks == TChunkWay::Avx2 ? TakeChunksAvx2(p, end, tail) : TakeChunks(p, end, tail);
        }
      }
      while (p != end && kClassOf[*p] == TClass::Separator) ++p;
      if (p == end) break;
      q = p;
      std::int32_t number;
      if (DecimalInWords(q, end, number)) {
        if (!AppendFromRun(tail, number)) {
          loader.Tail = tail;
          FeedPlainly(loader, p, q);
          tail = loader.Tail;
        }
        p = q;
        continue;
      }
    }
    q = PastToken(q, end);
    loader.Tail = tail;
    FeedPlainly(loader, p, q);
    tail = loader.Tail;
    p = q;
    if (loader.Token.State == TTokenState::Ended) break;
  }
  loader.Tail = tail;
}

}  // namespace morvu::i32::fast
