#include "morvu_3/load_from_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "list/platform.h"
#include "morvu_3/tokenizer.h"

namespace morvu::i32 {

namespace {

// Each of these stands for one checked statement on the file.

[[gnu::noinline]] int OpenInput() {
  int fd = open(kInputFileName, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) RaiseInOutError(CodeFromErrno(errno), MORVU_CALLER_ADDRESS());
  return fd;
}

[[gnu::noinline]] std::size_t ReadInput(int fd, char* block, std::size_t size) {
  ssize_t n = ReadSome(fd, block, size);
  if (n < 0) RaiseInOutError(CodeFromErrno(static_cast<int>(-n)), MORVU_CALLER_ADDRESS());
  return static_cast<std::size_t>(n);
}

[[gnu::noinline]] void CloseInput(int fd) {
  if (close(fd) != 0) RaiseInOutError(CodeFromErrno(errno), MORVU_CALLER_ADDRESS());
}

// Static, so the load's memory is fixed before it starts.
alignas(64) char block[256 * 1024];

}  // namespace

void LoadFromFile(PNode& Head) {
  int fd = OpenInput();
  TLoader loader;
  StartLoad(loader, Head);
  for (;;) {
    std::size_t n = ReadInput(fd, block, sizeof block);
    if (n == 0) {
      FinishLoad(loader);
      break;
    }
    if (!FeedLoad(loader, block, n)) break;
  }
  CloseInput(fd);
}

}  // namespace morvu::i32
