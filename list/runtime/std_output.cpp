#include "list/runtime/std_output.h"

#include <cstdint>
#include <cstring>

#include "list/platform/platform.h"
#include "list/runtime/failure.h"
#include "list/runtime/std_output_testing.h"

namespace morvu {

THeldRoom HeldRoom;

namespace {

enum class TOutputState : std::uint8_t { Unopened, Immediate, Held, Failed };

struct TOutput {
  TOutputState State = TOutputState::Unopened;
  char Buffer[kHeldBufferSize];
};

TOutput out;

// Returns 0 or the code of the failure.
int Open() noexcept {
  switch (StreamKind(TStream::Output)) {
    case TStreamKind::Device:
      out.State = TOutputState::Immediate;
      return 0;
    // Nobody watches the discarding device, so its output is held like a
    // file's: a program writing there pays for a write per buffer only.
    case TStreamKind::NullDevice:
    case TStreamKind::File:
    case TStreamKind::Pipe:
      out.State = TOutputState::Held;
      HeldRoom = {out.Buffer, out.Buffer + kHeldBufferSize};
      return 0;
    case TStreamKind::Closed:
    case TStreamKind::Unknown:
    case TStreamKind::Other:
      break;
  }
  out.State = TOutputState::Failed;
  return kCodeOutputNotOpen;
}

// The buffer is emptied before the write: when the write fails, the failure
// report's delivery of held output does not write the same bytes again.
int Flush() noexcept {
  auto n = static_cast<std::size_t>(HeldRoom.Next - out.Buffer);
  HeldRoom.Next = out.Buffer;
  return WriteAll(TStream::Output, out.Buffer, n);
}

int Put(const char* data, std::size_t size) noexcept {
  if (out.State == TOutputState::Unopened) {
    if (int code = Open()) return code;
  }
  if (out.State == TOutputState::Failed) return kCodeOutputNotOpen;
  if (out.State == TOutputState::Immediate) return WriteAll(TStream::Output, data, size);
  while (size > 0) {
    auto room = static_cast<std::size_t>(HeldRoom.Limit - HeldRoom.Next);
    std::size_t n = size < room ? size : room;
    std::memcpy(HeldRoom.Next, data, n);
    HeldRoom.Next += n;
    data += n;
    size -= n;
    if (HeldRoom.Next == HeldRoom.Limit) {
      if (int code = Flush()) return code;
    }
  }
  return 0;
}

bool Holding() noexcept {
  return out.State == TOutputState::Held && HeldRoom.Next != out.Buffer;
}

}  // namespace

void WriteOut(std::string_view text) {
  CheckInOut(Put(text.data(), text.size()), MORVU_CALLER_ADDRESS());
}

void WriteLineBreak() {
  CheckInOut(Put("\r\n", 2), MORVU_CALLER_ADDRESS());
}

void CloseStandardOutput() {
  if (out.State != TOutputState::Held && out.State != TOutputState::Immediate) return;
  int code = Holding() ? Flush() : 0;
  out.State = TOutputState::Failed;
  HeldRoom = {};
  // A file system may report a lost write only at close.
  if (code == 0) code = CloseStream(TStream::Output);
  CheckInOut(code, MORVU_CALLER_ADDRESS());
}

int DeliverHeldOutput() noexcept {
  return Holding() ? Flush() : 0;
}

void DeliverHeldOutputQuietly() noexcept {
  DeliverHeldOutput();
}

void ResetStandardOutput() noexcept {
  out.State = TOutputState::Unopened;
  HeldRoom = {};
}

}  // namespace morvu
