/*
 * Sends output statements either straight to a descriptor or through a 64 KiB buffer. The first
 * statement calls Open, which picks the mode from the kind of descriptor; Put then writes at once
 * or copies into the room that HeldRoom marks, and Flush empties it. Failures travel as codes up
 * to the public functions, which raise them, except in the quiet delivery, which drops them.
 */
#include "list/std_output.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "list/failure.h"
#include "list/platform.h"

namespace morvu {

THeldRoom HeldRoom;

namespace {

enum class State { Unopened, Immediate, Held, Failed };

constexpr std::size_t kBufferSize = 64 * 1024;

struct Output {
  int fd = 1;
  State state = State::Unopened;
  char buffer[kBufferSize];
};

Output out;

// Returns 0 or the code of the failure.
int Open() noexcept {
  switch (KindOf(out.fd)) {
    case FdKind::Device:
      out.state = State::Immediate;
      return 0;
    case FdKind::File:
    case FdKind::Pipe:
      out.state = State::Held;
      HeldRoom = {out.buffer, out.buffer + kBufferSize};
      return 0;
    case FdKind::Closed:
    case FdKind::Other:
      break;
  }
  // This state lasts until a reset, so later statements fail with the same code without looking at
  // the descriptor again.
  out.state = State::Failed;
  return kCodeOutputNotOpen;
}

int Flush() noexcept {
  std::size_t n = static_cast<std::size_t>(HeldRoom.Next - out.buffer);
  // Emptied before the write, so that after a failure a later delivery does not send the same
  // bytes twice.
  HeldRoom.Next = out.buffer;
  int err = WriteAll(out.fd, out.buffer, n);
  return err == 0 ? 0 : CodeFromErrno(err);
}

int Put(const char* data, std::size_t size) noexcept {
  if (out.state == State::Unopened) {
    if (int code = Open()) return code;
  }
  if (out.state == State::Failed) return kCodeOutputNotOpen;
  if (out.state == State::Immediate) {
    int err = WriteAll(out.fd, data, size);
    return err == 0 ? 0 : CodeFromErrno(err);
  }
  while (size > 0) {
    std::size_t room = static_cast<std::size_t>(HeldRoom.Limit - HeldRoom.Next);
    std::size_t n = size < room ? size : room;
    std::memcpy(HeldRoom.Next, data, n);
    HeldRoom.Next += n;
    data += n;
    size -= n;
    // Flushing as soon as the buffer is full means each pass starts with some room. Of 100000
    // bytes put into an empty buffer, 65536 are written and 34464 stay held.
    if (HeldRoom.Next == HeldRoom.Limit) {
      if (int code = Flush()) return code;
    }
  }
  return 0;
}

bool Holding() noexcept {
  return out.state == State::Held && HeldRoom.Next != out.buffer;
}

}  // namespace

void WriteOut(std::string_view text) {
  if (int code = Put(text.data(), text.size())) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
}

void WriteLineBreak() {
  if (int code = Put("\r\n", 2)) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
}

void CloseStandardOutput() {
  if (out.state != State::Held && out.state != State::Immediate) return;
  int code = Holding() ? Flush() : 0;
  // Set before anything can raise, so a second close returns at once and later statements are
  // refused.
  out.state = State::Failed;
  HeldRoom = {};
  // A file system may report a lost write only at close; EINTR still closed it.
  if (code == 0 && close(out.fd) != 0 && errno != EINTR) code = CodeFromErrno(errno);
  if (code != 0) RaiseInOutError(code, MORVU_CALLER_ADDRESS());
}

void DeliverHeldOutputQuietly() noexcept {
  if (Holding()) Flush();
}

void ResetStandardOutput(int fd) noexcept {
  out.fd = fd;
  out.state = State::Unopened;
  HeldRoom = {};
}

}  // namespace morvu
