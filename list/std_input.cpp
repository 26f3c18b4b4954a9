#include "list/std_input.h"

#include <unistd.h>
#include <cstring>

#include "list/failure.h"
#include "list/platform.h"

namespace morvu {

namespace {

int in_fd = 0;

constexpr char kEndMark = 26;

// Returns 0 or the code of the failure.
int DropLine() noexcept {
  FdKind kind = KindOf(in_fd);
  if (kind == FdKind::Closed) return kCodeInputNotOpen;
  // A file can be read in blocks and the excess given back by seeking; a pipe or
  // terminal cannot give bytes back, so it is read one byte at a time.
  bool seekable = kind == FdKind::File && lseek(in_fd, 0, SEEK_CUR) != -1;
  char block[4096];
  std::size_t want = seekable ? sizeof block : 1;
  for (;;) {
    ssize_t n = ReadSome(in_fd, block, want);
    if (n < 0) return CodeFromErrno(static_cast<int>(-n));
    if (n == 0) return 0;
    for (ssize_t i = 0; i < n; ++i) {
      if (block[i] == '\n' || block[i] == kEndMark) {
        if (seekable && i + 1 < n) lseek(in_fd, i + 1 - n, SEEK_CUR);
        return 0;
      }
    }
  }
}

}  // namespace

void WaitForLine() {
  if (int code = DropLine()) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
}

void ResetStandardInput(int fd) noexcept {
  in_fd = fd;
}

}  // namespace morvu
