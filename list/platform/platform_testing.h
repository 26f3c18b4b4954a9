// What the tests of the platform layers and of the floors above reach in
// through; no program calls it. Each layer defines what its tests use.
#pragma once

#include <cstddef>

#include "list/platform/platform.h"

namespace morvu {

// `stream` is `file`'s handle from now on, as if open at start; a default
// TFile gives it back its own.
void RedirectStream(TStream stream, TFile file) noexcept;

// The system gives `path` (UTF-8) as the executable's path from now on, a
// name longer than a test can make, say; nullptr gives back the system's own.
// The web's module has no path: its name is the one it was built with.
#ifndef __EMSCRIPTEN__
void SetExecutablePathForTest(const char* path) noexcept;
#endif

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
// The POSIX layer's way to ExecutableName's answer, tested on its own: the
// file name, without its directory, that `path` leads to once every symbolic
// link is followed; when it cannot be followed, its own last part if that is
// no link; else `fallback`. Windows asks the module's handle for its file's
// name, and the web's module has the name it was built with.
void ResolvedFileName(const char* path, const char* fallback, char* out, std::size_t size) noexcept;
#endif

}  // namespace morvu
