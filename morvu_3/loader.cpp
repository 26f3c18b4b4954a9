#include "morvu_3/loader.h"

#include <algorithm>

#include "list/nodes/node_heap.h"
#include "list/platform/error_table.h"
#include "list/runtime/failure.h"
#include "morvu_3/loader_chunks.h"
#include "morvu_3/loader_reference.h"
#include "morvu_3/loader_words.h"

namespace morvu::i32 {

using namespace loader;

namespace {

TLoadPath path_in_use = kFastestLoadPath;

// The bytes of one block, with the fast paths up to `kPath` in front of the
// reference. A path takes only tokens it reads whole, between tokens, and
// leaves the rest to the next one down, so every path gives the same list.
// False when a token is no number.
template <TLoadPath kPath>
[[gnu::always_inline]] inline bool FeedBlock(TLoader& loader, const unsigned char* const begin,
                                             const unsigned char* const end) {
  // Held in locals while the block is read, so they stay in registers.
  TToken token = loader.Token;
  PNode tail = loader.Tail;
  bool valid = true;
  const unsigned char* p = begin;
  while (p != end) {
    if (kPath != TLoadPath::Reference && token.State == TTokenState::Gap) {
      if constexpr (kPath == TLoadPath::Chunks && kHasChunks) {
        while (p - begin < kChunkLead && p != end && kClassOf[*p] == TClass::Separator) ++p;
        if (p - begin >= kChunkLead && end - p >= kChunkBytes) p = TakeChunks(p, end, tail);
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

}  // namespace

TLoadPath SetLoadPath(TLoadPath path) noexcept {
  const TLoadPath previous = path_in_use;
  path_in_use = std::min(path, kFastestLoadPath);
  return previous;
}

void StartLoad(TLoader& loader, PNode& Header) {
  Header = NewNode<TNode>();
  Header->Value = 0;
  Header->Next = nullptr;
  loader = {Header, {TTokenState::Gap, false, 0}};
}

bool FeedLoad(TLoader& loader, std::string_view block) {
  if (loader.Token.State == TTokenState::Ended) return false;
  bool valid = true;
  if (block.empty()) {
    // The end of the input ends the token under way like a separator.
    if (loader.Token.State != TTokenState::Gap) {
      std::int32_t number;
      valid = EndToken(loader.Token, number);
      if (valid) loader.Tail = Append(loader.Tail, number);
    }
    loader.Token.State = TTokenState::Ended;
  } else {
    const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
    const auto* const end = begin + block.size();
    switch (path_in_use) {
      case TLoadPath::Reference:
        valid = FeedBlock<TLoadPath::Reference>(loader, begin, end);
        break;
      case TLoadPath::Words:
        valid = FeedBlock<TLoadPath::Words>(loader, begin, end);
        break;
      case TLoadPath::Chunks:
        valid = FeedBlock<TLoadPath::Chunks>(loader, begin, end);
        break;
    }
  }
  CheckInOut(valid ? 0 : kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
  return loader.Token.State != TTokenState::Ended;
}

void LoadFromBytes(PNode& Header, std::string_view bytes, std::span<const std::size_t> pieces) {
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
