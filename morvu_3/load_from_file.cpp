#include "morvu_3/load_from_file.h"

#include <cstddef>
#include <string_view>

#include "list/failure.h"
#include "list/platform.h"
#include "morvu_3/loader.h"

namespace morvu::i32 {

namespace {

// Each of these is one checked statement on the file (the checked-statement
// rule in list/failure.h).

[[gnu::noinline]] TFile OpenInput() {
  TFile file;
  CheckInOut(OpenFileForReading(kInputFileName, file), MORVU_CALLER_ADDRESS());
  return file;
}

[[gnu::noinline]] std::size_t ReadInput(TFile file, char* block, std::size_t size) {
  std::size_t n = 0;
  CheckInOut(ReadFile(file, block, size, n), MORVU_CALLER_ADDRESS());
  return n;
}

[[gnu::noinline]] void CloseInput(TFile file) {
  CheckInOut(CloseFile(file), MORVU_CALLER_ADDRESS());
}

// Static, so the load's memory is fixed before it starts.
alignas(64) char block[256 * 1024];

}  // namespace

void LoadFromFile(PNode& Header) {
  TFile file = OpenInput();
  TLoader loader;
  StartLoad(loader, Header);
  // A read of no bytes is the end of the file, and the last block fed.
  bool more = true;
  while (more) more = FeedLoad(loader, {block, ReadInput(file, block, sizeof block)});
  CloseInput(file);
}

}  // namespace morvu::i32
