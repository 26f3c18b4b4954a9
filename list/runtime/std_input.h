// Checked standard input: the closing wait every interactive program ends with.
#pragma once

namespace morvu {

// Delivers the output held for a file or a pipe, then reads and drops one
// line: everything up to and including the next line feed.
// A byte 26 or the end of input ends the wait at once. Never reads past the line
// feed, so programs run one after another on one input each get their own line.
// Raises EInOutError when the held output cannot be written, when standard
// input cannot be read, or when the bytes read past the line cannot be given
// back.
[[gnu::noinline]] void WaitForLine();

}  // namespace morvu
