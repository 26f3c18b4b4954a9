// morvu_3's own fast printer: the elements of its list formatted straight into
// the room that standard output holds for them (FillHeldRoom in
// list/runtime/std_output.h), in the element format of
// list/format/element_format.h, which stays the reference and the other
// programs' printer. It only fills room: the statement that can fail, the
// element that would fill it, stays in PrintValues, so a failed write is
// reported there.
#pragma once

#include "list/nodes/node.h"

namespace morvu::i32::fast {

// Formats the elements from `node` on at `next`, two per test of the room,
// while `next` is before `stop`; `stop` leaves room for two elements of the
// longest kind. Call only with `next` before `stop`. Moves `next` to the end
// of what it wrote and returns the first element not written (null at the
// list's end).
using TFillRoom = PNode (*)(PNode node, char*& next, const char* stop) noexcept;

// The two ways, which the choice (morvu_3/choice/choice.h) takes one of: the
// one with the leading-zero count only where the processor has it in one
// instruction.
PNode FillRoomPlain(PNode node, char*& next, const char* stop) noexcept;
PNode FillRoomLzcnt(PNode node, char*& next, const char* stop) noexcept;

}  // namespace morvu::i32::fast
