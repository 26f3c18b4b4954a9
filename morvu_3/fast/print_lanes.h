// morvu_3's fast printer of several values at once, beside the one of a value
// at a time (print_elements.h) and with its contract: it fills the room that
// standard output holds (list/runtime/std_output.h) and
// makes no statement. Eight values go through each step together, in the
// lanes of vector registers: each splits into four-digit groups by a
// multiply-shift, the groups into pairs and the pairs into digits, and each
// value's text, its sign and its blank included, is packed by its length.
// It goes with the loader's AVX2 way, chosen once per run (morvu_3/choice/).
#pragma once

#include "list/nodes/node.h"

// On amd64 only: elsewhere the printer of a value at a time does the work.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__SSE2__)
#define MORVU_PRINT_LANES 1
#endif

namespace morvu::i32::fast {

// The elements from `node` on at `next` while it is before `stop`, as a
// TFillRoom (print_elements.h): `stop` leaves room for two elements of the
// longest kind, and nothing is written past that room. Eight at a time, in
// the lanes of AVX2 registers, while the room and the list hold eight more,
// then one at a time. Defined only where MORVU_PRINT_LANES is; call it only where
// the processor has AVX2.
PNode FillRoomLanesAvx2(PNode node, char*& next, const char* stop) noexcept;

}  // namespace morvu::i32::fast
