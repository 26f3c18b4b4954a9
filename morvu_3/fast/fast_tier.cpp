#include "morvu_3/fast/fast_tier.h"

#include <cstddef>

#include "list/nodes/node_heap.h"
#include "list/runtime/std_output.h"
#include "morvu_3/fast/feed_block.h"
#include "morvu_3/fast/insert_from_run.h"
#include "morvu_3/insert_abs_after_negatives.h"
#include "morvu_3/load_from_file.h"
#include "morvu_3/loader_reference.h"
#include "morvu_3/print_values.h"

namespace morvu::i32::fast {

namespace {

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
  // The end of the input, and all after the end mark, are the plain step's.
  if (block.empty() || loader.Token.State == TTokenState::Ended) {
    return morvu::i32::FeedLoad(loader, block);
  }
  const auto* const begin = reinterpret_cast<const unsigned char*>(block.data());
  const auto* const end = begin + block.size();
  switch (path) {
    case TLoadPath::Reference:
    case TLoadPath::Words:
      FeedBlock<loader::TChunkWay::None>(loader, begin, end);
      break;
    case TLoadPath::Chunks:
      FeedBlock<loader::TChunkWay::Sse2>(loader, begin, end);
      break;
    case TLoadPath::ChunksAvx2:
      FeedBlock<loader::TChunkWay::Avx2>(loader, begin, end);
      break;
  }
  return loader.Token.State != TTokenState::Ended;
}

void LoadFromFile(PNode& Header, TLoadPath path) {
  TFile file = OpenInput();
  TLoader loader;
  StartLoad(loader, Header);
  bool more = true;
  while (more) more = FeedLoad(loader, ReadInput(file), path);
  CloseInput(file);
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
