// What tests reach standard output through; no program calls it.
#pragma once

namespace morvu {

// Forgets all state, so the next statement opens standard output again
// (after RedirectStream, say). Held bytes are dropped.
void ResetStandardOutput() noexcept;

}  // namespace morvu
