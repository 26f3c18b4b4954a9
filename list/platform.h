// The few operating-system services the programs need, behind plain functions.
#pragma once

#include <sys/types.h>
#include <cstddef>

namespace morvu {

// Error codes that carry a message of their own; every other failure of the
// system is reported as kSystemCodeBase + errno, so it can never collide.
inline constexpr int kCodeFileNotFound = 2;
inline constexpr int kCodeInvalidFilename = 3;
inline constexpr int kCodeTooManyOpenFiles = 4;
inline constexpr int kCodeAccessDenied = 5;
inline constexpr int kCodeReadBeyondEnd = 100;
inline constexpr int kCodeDiskFull = 101;
inline constexpr int kCodeInputNotOpen = 104;
inline constexpr int kCodeOutputNotOpen = 105;
inline constexpr int kCodeInvalidNumber = 106;
inline constexpr int kSystemCodeBase = 1000;

// The code reported for a failed system call that set `err`.
int CodeFromErrno(int err) noexcept;

enum class FdKind { Closed, Device, File, Pipe, Other };

// What `fd` refers to: Closed when it is not open, Other when it is open on
// something that is neither a device, a file nor a pipe (a directory, say).
FdKind KindOf(int fd) noexcept;

// Called once at start: SIGPIPE is ignored so a vanished reader shows as EPIPE,
// and closed standard descriptors are remembered, then filled with /dev/null so
// that no file the program opens can take their number.
void StartPlatform() noexcept;
bool WasClosedAtStart(int fd) noexcept;

// write(2) until all of `data` is written; retries EINTR. Returns 0 or errno.
int WriteAll(int fd, const char* data, std::size_t size) noexcept;

// read(2) retrying EINTR. Returns bytes read (0 at end) or -errno.
ssize_t ReadSome(int fd, char* data, std::size_t size) noexcept;

// The executable's file name without its directory, as the kernel knows it.
// Writes at most `size` bytes including the terminator; never allocates.
void ExecutableName(char* out, std::size_t size) noexcept;

// `address` as an offset from the executable's load address.
std::size_t OffsetFromLoadAddress(const void* address) noexcept;

}  // namespace morvu
