// The error codes a failed input/output check reports, their messages and the
// system errors that give them: the one table the runtime, the README and the
// manual pages follow.
#pragma once

#include <array>
#include <cerrno>
#include <span>

namespace morvu {

inline constexpr int kCodeFileNotFound = 2;
inline constexpr int kCodeInvalidFilename = 3;
inline constexpr int kCodeTooManyOpenFiles = 4;
inline constexpr int kCodeAccessDenied = 5;
inline constexpr int kCodeReadBeyondEnd = 100;
inline constexpr int kCodeDiskFull = 101;
inline constexpr int kCodeInputNotOpen = 104;
inline constexpr int kCodeOutputNotOpen = 105;
inline constexpr int kCodeInvalidNumber = 106;
// On Linux, a system error the table does not list is reported as this plus
// its number, so it can never collide with a code above. On Windows it keeps
// its own number, unless that is a code of the table.
inline constexpr int kSystemCodeBase = 1000;

// A system error that gives a code of the table: its number and its name.
struct TSystemCause {
  int Number;
  const char* Name;
};

// Each platform layer looks up its own column.
struct TErrorEntry {
  int Code;
  const char* Message;                          // null: "I/O error <code>"
  std::span<const TSystemCause> LinuxCauses;    // errno
  std::span<const TSystemCause> WindowsCauses;  // GetLastError
};

namespace error_causes {
// errno's names are the C library's, and only Linux has every one of them;
// emscripten's C library has them too, with numbers of its own.
#if defined(__linux__) || defined(__EMSCRIPTEN__)
inline constexpr TSystemCause kFileNotFound[] = {{ENOENT, "ENOENT"}};
inline constexpr TSystemCause kInvalidFilename[] = {
    {ENOTDIR, "ENOTDIR"}, {ENAMETOOLONG, "ENAMETOOLONG"}, {ELOOP, "ELOOP"}};
inline constexpr TSystemCause kTooManyOpenFiles[] = {{EMFILE, "EMFILE"}, {ENFILE, "ENFILE"}};
inline constexpr TSystemCause kAccessDenied[] = {
    {EACCES, "EACCES"}, {EPERM, "EPERM"}, {EISDIR, "EISDIR"}};
inline constexpr TSystemCause kDiskFull[] = {{ENOSPC, "ENOSPC"}, {EDQUOT, "EDQUOT"}};
#else
inline constexpr std::span<const TSystemCause> kFileNotFound, kInvalidFilename, kTooManyOpenFiles,
    kAccessDenied, kDiskFull;
#endif

// Win32's numbers are the same on every Windows machine, so they are written
// here as numbers and the Linux build documents and checks them too; the
// Windows unit tests hold them to the SDK's names. A symbolic-link loop,
// like ELOOP, and a folder of the path that is a file, like ENOTDIR, are
// paths that cannot be followed; a file someone else holds
// open for writing cannot be read now, like a file whose rights forbid it.
inline constexpr TSystemCause kWindowsFileNotFound[] = {{2, "ERROR_FILE_NOT_FOUND"}};
inline constexpr TSystemCause kWindowsInvalidFilename[] = {
    {3, "ERROR_PATH_NOT_FOUND"}, {123, "ERROR_INVALID_NAME"},
    {161, "ERROR_BAD_PATHNAME"}, {206, "ERROR_FILENAME_EXCED_RANGE"},
    {267, "ERROR_DIRECTORY"},    {1921, "ERROR_CANT_RESOLVE_FILENAME"}};
inline constexpr TSystemCause kWindowsTooManyOpenFiles[] = {{4, "ERROR_TOO_MANY_OPEN_FILES"}};
inline constexpr TSystemCause kWindowsAccessDenied[] = {
    {5, "ERROR_ACCESS_DENIED"}, {32, "ERROR_SHARING_VIOLATION"}, {33, "ERROR_LOCK_VIOLATION"}};
inline constexpr TSystemCause kWindowsDiskFull[] = {{39, "ERROR_HANDLE_DISK_FULL"},
                                                    {112, "ERROR_DISK_FULL"}};
}  // namespace error_causes

inline constexpr std::array<TErrorEntry, 9> kErrorTable = {{
    {kCodeFileNotFound, "File not found", error_causes::kFileNotFound,
     error_causes::kWindowsFileNotFound},
    {kCodeInvalidFilename, "Invalid filename", error_causes::kInvalidFilename,
     error_causes::kWindowsInvalidFilename},
    {kCodeTooManyOpenFiles, "Too many open files", error_causes::kTooManyOpenFiles,
     error_causes::kWindowsTooManyOpenFiles},
    {kCodeAccessDenied, "File access denied", error_causes::kAccessDenied,
     error_causes::kWindowsAccessDenied},
    {kCodeReadBeyondEnd, "Read beyond end of file", {}, {}},
    {kCodeDiskFull, "Disk full", error_causes::kDiskFull, error_causes::kWindowsDiskFull},
    {kCodeInputNotOpen, nullptr, {}, {}},
    {kCodeOutputNotOpen, nullptr, {}, {}},
    {kCodeInvalidNumber, "Invalid numeric input", {}, {}},
}};

// The message of `code`'s entry; null for a code with no message of its own.
constexpr const char* FixedMessage(int code) noexcept {
  for (const TErrorEntry& entry : kErrorTable) {
    if (entry.Code == code) return entry.Message;
  }
  return nullptr;
}

}  // namespace morvu
