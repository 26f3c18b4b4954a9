// Any bytes either load as a list or fail with exactly one EInOutError 106,
// the same whole or cut into blocks, by every way the loader reads, and the
// same as the plain reading of the format (morvu_3/testing/plain_reading.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <optional>
#include <string_view>

#include "list/nodes/node_arena.h"
#include "list/nodes/node_heap.h"
#include "list/platform/error_table.h"
#include "list/runtime/failure.h"
#include "morvu_3/choice/choice.h"
#include "morvu_3/testing/loader_testing.h"
#include "morvu_3/testing/plain_reading.h"

namespace {

using morvu::i32::PNode;

using TResult = morvu::i32::TPlainReading;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

TResult Collect(PNode head, int code) {
  TResult result{{}, code};
  if (head == nullptr) Fail("no header node");
  for (PNode node = head->Next; node != nullptr; node = node->Next) {
    result.Values.push_back(node->Value);
  }
  return result;
}

using morvu::i32::TLoadPath;

// The fastest way of this machine.
const TLoadPath kMachineLoad = morvu::i32::ChooseWays(std::nullopt, TLoadPath::ChunksAvx2).Load;

TResult LoadWhole(std::string_view bytes, TLoadPath path = kMachineLoad) {
  PNode head = nullptr;
  int code = 0;
  try {
    morvu::i32::LoadFromBytes(head, bytes, {}, path);
  } catch (const morvu::EInOutError& e) {
    code = e.Code();
  }
  return Collect(head, code);
}

TResult LoadInPieces(std::string_view bytes) {
  static constexpr std::size_t kPieces[] = {1, 2, 3, 4, 5, 6, 7};
  PNode head = nullptr;
  int code = 0;
  try {
    morvu::i32::LoadFromBytes(head, bytes, kPieces, kMachineLoad);
  } catch (const morvu::EInOutError& e) {
    code = e.Code();
  }
  return Collect(head, code);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The fastest way first, whatever the input's size.
  // From the node arena the loader carves nodes with its cursor in a
  // register; from any other resource it asks for each one.
  TResult whole;
  {
    morvu::TNodeArena arena;
    std::pmr::memory_resource* previous = morvu::SetNodeResource(&arena);
    whole = LoadWhole(bytes);
    morvu::SetNodeResource(previous);
  }
  std::pmr::monotonic_buffer_resource heap;
  std::pmr::memory_resource* previous = morvu::SetNodeResource(&heap);
  TResult from_heap = LoadWhole(bytes);
  TResult pieces = LoadInPieces(bytes);
  morvu::SetNodeResource(previous);
  if (whole.Code != 0 && whole.Code != morvu::kCodeInvalidNumber) Fail("a code other than 106");
  if (!(whole == from_heap)) Fail("the result depends on where the nodes come from");
  if (!(whole == pieces)) Fail("the result depends on how the bytes are cut into blocks");
  if (!(whole == morvu::i32::ReadPlainly(bytes))) Fail("the result differs from the plain reading");
  // Each way this machine has, alone in front of the slower ones, gives the
  // same list: the reference, words, SSE2 chunks and AVX2 chunks.
  for (TLoadPath path :
       {TLoadPath::Reference, TLoadPath::Words, TLoadPath::Chunks, TLoadPath::ChunksAvx2}) {
    if (path > kMachineLoad) continue;
    morvu::TNodeArena arena;
    previous = morvu::SetNodeResource(&arena);
    const TResult by_path = LoadWhole(bytes, path);
    morvu::SetNodeResource(previous);
    if (!(whole == by_path)) Fail("the result depends on the way the loader reads");
  }
  return 0;
}
