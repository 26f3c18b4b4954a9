// Checked standard output. Each call is one output statement: on a terminal or
// other character device its bytes are handed over before it returns; on a file,
// a pipe or the discarding device they are held in a buffer that is written out
// whenever it fills.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "list/format/element_format.h"

namespace morvu {

// One output statement; raises EInOutError when it fails.
[[gnu::noinline]] void WriteOut(std::string_view text);

// The line break, as a statement of its own.
[[gnu::noinline]] void WriteLineBreak();

// At the end of a run: writes the held bytes and closes standard output, if it
// was ever used; raises EInOutError when either fails, so no loss goes unseen.
[[gnu::noinline]] void CloseStandardOutput();

// Writes the held bytes, if any, before the program waits for a person who
// may end it instead of answering. Returns 0 or the code of the failure.
int DeliverHeldOutput() noexcept;

// The same before a failure report, where a second failure has nowhere to go.
void DeliverHeldOutputQuietly() noexcept;

// The size of the buffer output is held in: a write per this many bytes.
inline constexpr std::size_t kHeldBufferSize = std::size_t{64} * 1024;

// The free part of the held buffer. A statement that fits in it is complete
// once its bytes are there, so the writers below format straight into it and
// move Next on; they are inline, and the only code outside std_output.cpp
// that touches it. Empty unless output is held: on a device, before the first
// statement, after a failed open and after the close, every statement goes
// through WriteOut. A failed write of the full buffer leaves the room open
// and empty, so the statements after it are held again.
struct THeldRoom {
  char* Next = nullptr;
  char* Limit = nullptr;
};
extern THeldRoom HeldRoom;

// The element and its blank, as one output statement. It never fills the
// room: the statement that would fill it goes through WriteOut, which writes
// the full buffer out and raises at that statement when the write fails.
[[gnu::always_inline]] inline void WriteElement(std::int32_t value) {
  if (HeldRoom.Limit - HeldRoom.Next > static_cast<std::ptrdiff_t>(kMaxElementChars)) {
    HeldRoom.Next = FormatElement(HeldRoom.Next, value);
    return;
  }
  char text[kMaxElementChars];
  WriteOut({text, static_cast<std::size_t>(FormatElement(text, value) - text)});
}

// The element of `node` and its blank, as one output statement: the one a
// plain walk over a list makes, so a failed write is reported at its line.
template <class TNode>
[[gnu::always_inline]] inline void WriteElementOf(const TNode* node) {
  WriteElement(node->Value);
}

// While the room holds two more elements, fill(node, next, stop) writes
// elements from `node` at `next` (before `stop`) straight into it and returns
// the first it did not write: a program may give its own printer of its
// list. `stop` leaves room for two elements, so the room never fills here;
// no statement is made, and nothing can fail. Returns the first element not
// written: `node` itself when the room is short, null at the list's end.
template <class TNode, class TFill>
[[gnu::always_inline]] inline TNode* FillHeldRoom(TNode* node, TFill fill) {
  char* next = HeldRoom.Next;
  if (node != nullptr &&
      HeldRoom.Limit - next > static_cast<std::ptrdiff_t>(2 * kMaxElementChars)) {
    node = fill(node, next, HeldRoom.Limit - 2 * kMaxElementChars);
    HeldRoom.Next = next;
  }
  return node;
}

}  // namespace morvu
