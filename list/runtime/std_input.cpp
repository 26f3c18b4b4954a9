#include "list/runtime/std_input.h"

#include "list/platform/platform.h"
#include "list/runtime/failure.h"
#include "list/runtime/std_output.h"

namespace morvu {

namespace {

constexpr char kEndMark = 26;

// Static, so that the wait runs on the smallest stack.
char block[4096];

// Returns 0 or the code of the failure.
int DropLine() noexcept {
  TStreamKind kind = StreamKind(TStream::Input);
  if (kind == TStreamKind::Closed) return kCodeInputNotOpen;
  // A file can be read in blocks and the excess given back by seeking. A pipe
  // or terminal cannot give bytes back, and neither can a stream whose kind is
  // unknown for all the program can tell, so those are read a byte at a time.
  bool seekable = kind == TStreamKind::File && CanSeekBack(TStream::Input);
  std::size_t want = seekable ? sizeof block : 1;
  for (;;) {
    std::size_t n = 0;
    if (int code = ReadSome(TStream::Input, block, want, n)) return code;
    if (n == 0) return 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (block[i] == '\n' || block[i] == kEndMark) {
        // The bytes behind the line belong to whoever reads next: when they
        // cannot be given back, the wait fails rather than swallow them.
        return seekable && i + 1 < n ? SeekBack(TStream::Input, n - i - 1) : 0;
      }
    }
  }
}

}  // namespace

void WaitForLine() {
  // Everything is computed by now, and a wait that lasts as long as a person
  // takes may end in Ctrl-C instead of Enter: the output goes out first.
  int code = DeliverHeldOutput();
  if (code == 0) code = DropLine();
  CheckInOut(code, MORVU_CALLER_ADDRESS());
}

}  // namespace morvu
