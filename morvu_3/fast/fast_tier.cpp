#include "morvu_3/fast/fast_tier.h"

#include <cstddef>

#include "list/nodes/node_heap.h"
#include "list/platform/platform.h"
#include "list/runtime/std_output.h"
#include "morvu_3/fast/feed_block.h"
#include "morvu_3/fast/insert_from_run.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/load_from_file.h"
#include "morvu_3/loader_reference.h"
#include "morvu_3/print_values.h"

namespace morvu::i32::fast {

namespace {

// Static, so the load's memory is fixed before it starts.
alignas(64) char input[256 * 1024];

void Release(PNode& Header) {
  while (Header != nullptr) {
    const PNode next = Header->Next;
    DisposeNode(Header);
    Header = next;
  }
}

// Links the rest of the list back behind `current` and its new node, also
// when the plain walk's allocation raises.
struct TRelink {
  PNode Current;
  PNode Rest;
  ~TRelink() { (Current->Next != nullptr ? Current->Next : Current)->Next = Rest; }
};

// `current` alone through the plain walk, which takes a new slab for its
// node; returns the element after it.
[[gnu::noinline]] PNode InsertAlone(PNode current) {
  const TRelink relink{current, current->Next};
  current->Next = nullptr;
  TNode header{0, current};
  PNode alone = &header;
  morvu::i32::InsertAbsAfterNegatives(alone);
  return relink.Rest;
}

// The element of `node` through the plain printer's statement, which writes
// out the full buffer.
[[gnu::noinline]] void PrintAlone(PNode node) {
  TNode element{node->Value, nullptr};
  TNode header{0, &element};
  PNode alone = &header;
  morvu::i32::PrintValues(alone);
}

}  // namespace

bool FeedLoad(TLoader& loader, std::string_view block, TLoadPath path) {
  if (loader.Token.State == TTokenState::Ended) return true;
  if (block.empty()) {
    // The token under way, known to be a number, ended by the plain step.
    std::int32_t number;
    if (loader.Token.State != TTokenState::Gap && !loader::EndToken(loader.Token, number)) {
      return false;
    }
    morvu::i32::FeedLoad(loader, block);
    return true;
  }
  const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
  const auto* const end = begin + block.size();
  switch (path) {
    case TLoadPath::Reference:
    case TLoadPath::Words:
      break;
    case TLoadPath::Chunks:
      return FeedBlock<loader::TChunkWay::Sse2>(loader, begin, end);
    case TLoadPath::ChunksAvx2:
      return FeedBlock<loader::TChunkWay::Avx2>(loader, begin, end);
  }
  return FeedBlock<loader::TChunkWay::None>(loader, begin, end);
}

bool LoadFromFile(PNode& Header, TLoadPath path) {
  TFile file;
  if (OpenFileForReading(kInputFileName, file) != 0) return false;
  TLoader loader;
  StartLoad(loader, Header);
  bool taken = true;
  for (;;) {
    std::size_t n = 0;
    if (ReadFromFile(file, input, sizeof input, n) != 0 || !FeedLoad(loader, {input, n}, path)) {
      taken = false;
      break;
    }
    if (n == 0 || loader.Token.State == TTokenState::Ended) break;
  }
  if (CloseFile(file) != 0) taken = false;
  if (!taken) Release(Header);
  return taken;
}

void InsertAbsAfterNegatives(PNode& Header) {
  if (Header == nullptr) return;
  if (!TNodeRun::Available()) return morvu::i32::InsertAbsAfterNegatives(Header);
  PNode current = Header->Next;
  while (current != nullptr) {
    current = InsertFromRun(current);
    if (current != nullptr) current = InsertAlone(current);
  }
}

void PrintValues(PNode& Header, TFillRoom fill) {
  PNode node = Header->Next;
  while (node != nullptr) {
    node = FillHeldRoom(node, fill);
    if (node == nullptr) break;
    PrintAlone(node);
    node = node->Next;
  }
}

}  // namespace morvu::i32::fast
