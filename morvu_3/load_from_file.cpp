#include "morvu_3/load_from_file.h"

#include <cstddef>
#include <string_view>

#include "list/runtime/failure.h"
#include "morvu_3/loader.h"

namespace morvu::i32 {

namespace {

// Static, so the load's memory is fixed before it starts.
alignas(64) char block[256 * 1024];

}  // namespace

// morvu_3 is the only program that reads a file of its own, so it makes these
// three statements itself from the platform layer's file calls
// (list/platform/platform.h) rather than the runtime holding a file service
// that one program uses.

TFile OpenInput() {
  TFile file;
  CheckInOut(OpenFileForReading(kInputFileName, file), MORVU_CALLER_ADDRESS());
  return file;
}

// The next block of the file, empty at its end. Returned whole, so the code
// just after the call, where a failed read is reported, is the caller's own.
std::string_view ReadInput(TFile file) {
  std::size_t n = 0;
  CheckInOut(ReadFromFile(file, block, sizeof block, n), MORVU_CALLER_ADDRESS());
  return {block, n};
}

void CloseInput(TFile file) {
  CheckInOut(CloseFile(file), MORVU_CALLER_ADDRESS());
}

void LoadFromFile(PNode& Header) {
  TFile file = OpenInput();
  TLoader loader;
  StartLoad(loader, Header);
  // The empty block at the end of the file is the last one fed.
  bool more = true;
  while (more) more = FeedLoad(loader, ReadInput(file));
  CloseInput(file);
}

}  // namespace morvu::i32
