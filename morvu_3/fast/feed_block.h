// A block through the fast ways of the loader, the reference behind them.
#pragma once

#include "list/nodes/node.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/fast/loader_words.h"
#include "morvu_3/loader.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32::fast {

// The bytes of one block: between tokens the chunk way `kChunks` (when the
// build has it), then the word way, take each token they read whole; the
// reference steps over every other byte. False when a token is no number.
template <loader::TChunkWay kChunks>
[[gnu::always_inline]] inline bool FeedBlock(TLoader& loader, const unsigned char* const begin,
                                             const unsigned char* const end) {
  using namespace loader;
  // Held in locals while the block is read, so they stay in registers.
  TToken token = loader.Token;
  PNode tail = loader.Tail;
  bool valid = true;
  const unsigned char* p = begin;
  while (p != end) {
    if (token.State == TTokenState::Gap) {
      if constexpr ((kChunks == TChunkWay::Sse2 && kHasChunks) ||
                    (kChunks == TChunkWay::Avx2 && kHasChunksAvx2)) {
        while (p - begin < kChunkLead && p != end && kClassOf[*p] == TClass::Separator) ++p;
        if (p - begin >= kChunkLead && end - p >= kChunkBytes) {
          p = kChunks == TChunkWay::Avx2 ? TakeChunksAvx2(p, end, tail) : TakeChunks(p, end, tail);
        }
      }
      while (p != end && kClassOf[*p] == TClass::Separator) ++p;
      if (p == end) break;
      if (DecimalInWords(p, end, tail)) continue;
    }
    valid = Step(token, tail, *p++);
    if (!valid || token.State == TTokenState::Ended) break;
  }
  loader.Tail = tail;
  loader.Token = token;
  return valid;
}

}  // namespace morvu::i32::fast
