// What the platform layers share, written once: the table of the standard
// streams' handles, a name copied whole or cut at a character's boundary, the
// scan of the error table's column of a system, and the report's bytes and
// the clock for the systems that take them as they are.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "list/platform/error_table.h"
#include "list/platform/platform.h"

namespace morvu::layer {

inline constexpr int kStreamCount = 3;

constexpr int Index(TStream stream) noexcept {
  return static_cast<int>(stream);
}

// Each standard stream's handle, in the order of TStream, and whether it was
// found closed at start.
template <class THandle>
struct TStreams {
  THandle Handles[kStreamCount] = {};
  bool ClosedAtStart[kStreamCount] = {};

  THandle Of(TStream stream) const noexcept { return Handles[Index(stream)]; }
};

// The handle a TFile keeps as an integer, as the layer's own type.
template <class THandle>
THandle HandleOf(TFile file) noexcept {
  if constexpr (std::is_pointer_v<THandle>) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a handle kept as an integer
    return reinterpret_cast<THandle>(file.Handle);
  } else {
    return static_cast<THandle>(file.Handle);
  }
}

// The first `length` bytes of `text` into `out` of `size` bytes with its
// terminator, cut only at a character's boundary.
inline void CopyNarrow(const char* text, std::size_t length, char* out, std::size_t size) noexcept {
  if (size == 0) return;
  if (length >= size) length = CharacterBoundary(text, size - 1);
  std::memcpy(out, text, length);
  out[length] = '\0';
}

inline void CopyNarrow(const char* text, char* out, std::size_t size) noexcept {
  CopyNarrow(text, std::strlen(text), out, size);
}

// The code whose entry lists the system error `number` in `column`; 0, which
// is no code, when none does.
inline int TableCode(std::span<const TSystemCause> TErrorEntry::*column, int number) noexcept {
  for (const TErrorEntry& entry : kErrorTable) {
    for (const TSystemCause& cause : entry.*column) {
      if (cause.Number == number) return entry.Code;
    }
  }
  return 0;
}

// As much of `text` as `out` holds, unconverted: ConsoleText where the
// console takes UTF-8.
inline std::size_t CopyAsItIs(const char* text, std::size_t size, char* out,
                              std::size_t out_size) noexcept {
  std::size_t n = size < out_size ? size : out_size;
  std::memcpy(out, text, n);
  return n;
}

// ClockReading where the C++ library's clock is the system's finest.
inline std::uint64_t HighResolutionReading() noexcept {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace morvu::layer
