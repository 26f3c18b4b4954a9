// The operating-system services the programs need, behind plain functions: the
// only place with system calls and system error numbers, and all a new port
// implements. platform_posix.cpp, platform_win32.cpp and platform_web.cpp
// implement it, each with its column of the error table; the build takes the
// one of its target. The hooks tests use are in platform_testing.h. Every call that can fail
// returns the code of the error table for its failure, 0 on success; counts come back through an
// out parameter. EINTR is retried on open, read and write; on a close it counts
// as done, since the handle is released by then. A read or write on a handle
// that is not ready (non-blocking, set so by whoever shares it) waits until it
// is, and the handle's flags are left as they are.
#pragma once

#include <cstddef>
#include <cstdint>

#include "list/platform/error_table.h"

namespace morvu {

enum class TStream : std::uint8_t { Input, Output, Error };

// Closed: not open. Unknown: open, but what it is cannot be told. Device: a
// terminal or another character device. NullDevice: the device that discards
// what it is given. File: a regular file or a block device. Pipe: a pipe or a
// socket. Other: open on something else, a directory, say.
enum class TStreamKind : std::uint8_t { Closed, Unknown, Device, NullDevice, File, Pipe, Other };

// Called once at start. `program_name` is the executable's file name as the
// build gave it, for the report when the system cannot say which file runs.
void StartPlatform(const char* program_name) noexcept;

// What `stream` refers to. Asks the system each time.
TStreamKind StreamKind(TStream stream) noexcept;

// Writes all of `data`, in as many writes as it takes.
int WriteAll(TStream stream, const char* data, std::size_t size) noexcept;

// One write whose outcome is not examined: for the failure report, which has
// nowhere left to tell of its own failure.
void WriteUnchecked(TStream stream, const char* data, std::size_t size) noexcept;

// One read of at most `size` bytes; `count` is 0 at the end of input, which
// a terminal that has hung up (its window closed) is at.
int ReadSome(TStream stream, char* data, std::size_t size, std::size_t& count) noexcept;

// Whether bytes read from `stream` can be given back by seeking.
bool CanSeekBack(TStream stream) noexcept;

// Gives back the last `count` bytes read, for the next reader to have.
int SeekBack(TStream stream, std::size_t count) noexcept;

int CloseStream(TStream stream) noexcept;

// A handle of the platform: a named file opened for reading, or, put in place
// of a standard stream by a test (platform_testing.h), any handle it opened (a
// write descriptor too). Opaque outside the platform: a descriptor on POSIX, a
// HANDLE on Windows, where -1 is INVALID_HANDLE_VALUE.
struct TFile {
  std::intptr_t Handle = -1;
};

int OpenFileForReading(const char* name, TFile& file) noexcept;
// `count` is 0 at the end of the file.
int ReadFromFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept;
int CloseFile(TFile file) noexcept;
// The size of `name` when it is a regular file, asked without opening it; a
// non-zero code for anything else (missing, a pipe, a device, a host that
// cannot tell), which a caller takes as a size it does not know.
inline constexpr int kNotARegularFile = -1;
int RegularFileSize(const char* name, std::uint64_t& size) noexcept;

// The code reported for the system error number `err` (errno on POSIX,
// GetLastError on Windows).
int CodeFromSystemError(int err) noexcept;

// The longest file name, without its directory, in UTF-8: Linux counts 255
// bytes, Windows 255 UTF-16 units, each of them at most 3 bytes in UTF-8 (a
// character of two units takes 4).
#ifdef _WIN32
inline constexpr std::size_t kLongestFileName = 255 * 3;
#else
inline constexpr std::size_t kLongestFileName = 255;
#endif

// Room for the failure report in UTF-8 with the longest module name: the
// rest, its fixed words, class name, address and message, is far shorter.
inline constexpr std::size_t kLongestReport = kLongestFileName + 256;

// Where `text` may be cut to at most `size` bytes without splitting a UTF-8
// character: before any continuation bytes at the cut.
constexpr std::size_t CharacterBoundary(const char* text, std::size_t size) noexcept {
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  return size;
}

// The executable's file name without its directory, spelled as the file
// system keeps it (not as the program was started by), also once the file
// has been removed. Writes at most `size` bytes including the terminator, cut
// only at a character's boundary; never allocates and takes little stack.
void ExecutableName(char* out, std::size_t size) noexcept;

// `address` as an offset from the executable's load address.
std::size_t OffsetFromLoadAddress(const void* address) noexcept;

// The failure report's `text` (UTF-8) in the character set of the console
// standard error is or would be, for one write. Returns its size in `out`.
std::size_t ConsoleText(const char* text, std::size_t size, char* out,
                        std::size_t out_size) noexcept;

// A reading of the system's high-resolution clock, to seed from.
std::uint64_t ClockReading() noexcept;

}  // namespace morvu
