#include "morvu_3/loader.h"

#include "list/nodes/node_heap.h"
#include "list/platform/error_table.h"
#include "list/runtime/failure.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32 {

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
      valid = loader::EndToken(loader.Token, number);
      if (valid) loader.Tail = loader::Append(loader.Tail, number);
    }
    loader.Token.State = TTokenState::Ended;
  } else {
    // Held in locals while the block is read, so they stay in registers.
    TToken token = loader.Token;
    PNode tail = loader.Tail;
    valid = loader::ReadBlock(token, tail, block);
    loader.Token = token;
    loader.Tail = tail;
  }
  CheckInOut(valid ? 0 : kCodeInvalidNumber, MORVU_CALLER_ADDRESS());
  return loader.Token.State != TTokenState::Ended;
}

}  // namespace morvu::i32
