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
// A system error the table does not list is reported as this plus its number,
// so it can never collide with a code above.
inline constexpr int kSystemCodeBase = 1000;

struct TErrnoCause {
  int Errno;
  const char* Name;
};

struct TErrorEntry {
  int Code;
  const char* Message;  // null: "I/O error <code>"
  std::span<const TErrnoCause> Causes;
};

namespace error_causes {
inline constexpr TErrnoCause kFileNotFound[] = {{ENOENT, "ENOENT"}};
inline constexpr TErrnoCause kInvalidFilename[] = {
    {ENOTDIR, "ENOTDIR"}, {ENAMETOOLONG, "ENAMETOOLONG"}, {ELOOP, "ELOOP"}};
inline constexpr TErrnoCause kTooManyOpenFiles[] = {{EMFILE, "EMFILE"}, {ENFILE, "ENFILE"}};
inline constexpr TErrnoCause kAccessDenied[] = {
    {EACCES, "EACCES"}, {EPERM, "EPERM"}, {EISDIR, "EISDIR"}};
inline constexpr TErrnoCause kDiskFull[] = {{ENOSPC, "ENOSPC"}, {EDQUOT, "EDQUOT"}};
}  // namespace error_causes

inline constexpr std::array<TErrorEntry, 9> kErrorTable = {{
    {kCodeFileNotFound, "File not found", error_causes::kFileNotFound},
    {kCodeInvalidFilename, "Invalid filename", error_causes::kInvalidFilename},
    {kCodeTooManyOpenFiles, "Too many open files", error_causes::kTooManyOpenFiles},
    {kCodeAccessDenied, "File access denied", error_causes::kAccessDenied},
    {kCodeReadBeyondEnd, "Read beyond end of file", {}},
    {kCodeDiskFull, "Disk full", error_causes::kDiskFull},
    {kCodeInputNotOpen, nullptr, {}},
    {kCodeOutputNotOpen, nullptr, {}},
    {kCodeInvalidNumber, "Invalid numeric input", {}},
}};

// The message of `code`'s entry; null for a code with no message of its own.
constexpr const char* FixedMessage(int code) noexcept {
  for (const TErrorEntry& entry : kErrorTable) {
    if (entry.Code == code) return entry.Message;
  }
  return nullptr;
}

}  // namespace morvu
