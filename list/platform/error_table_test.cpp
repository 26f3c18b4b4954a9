// The error table as the runtime uses it: system errors to codes, codes to
// messages.
#include "list/platform/error_table.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <utility>

#include "list/platform/platform.h"
#include "list/runtime/failure.h"

namespace morvu {
namespace {

// The system's errors (errno, or GetLastError on Windows) that the table
// names, and some it does not.
struct TErrnoCase {
  const char* Name;
  // The input to the lookup, given by its macro so it follows the platform's own numbering.
  int Errno;
  // What the lookup must give: a code of the table, or for an unlisted errno on Linux
  // kSystemCodeBase plus the number.
  int Code;
  const char* Message;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TErrnoCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const TErrnoCase& c, std::ostream* os) {
  *os << c.Name;
}

class ErrnoToCodeToMessage : public testing::TestWithParam<TErrnoCase> {};

TEST_P(ErrnoToCodeToMessage, GivesTheTablesCodeAndItsMessage) {
  const TErrnoCase& c = GetParam();
  // ENOSPC, for one, stands among the causes of the disk-full entry and gives 101, while EIO is in
  // no entry and gives 1000 + 5 = 1005 on Linux.
  int code = CodeFromSystemError(c.Errno);
  EXPECT_EQ(code, c.Code);
  // Built from the code just returned, not from the expected one, so the message checked below is
  // what the whole path from system error to text yields.
  EInOutError failure(code, nullptr);
  EXPECT_EQ(failure.Code(), c.Code);
  EXPECT_STREQ(failure.what(), c.Message);
  EXPECT_STREQ(failure.ClassName(), "EInOutError");
}

#ifdef _WIN32
// The # operator takes the argument as spelled, before macro expansion, so one argument gives both
// the constant's name and, through the plain use, its number.
#define MORVU_ERROR(name, code, message) \
  TErrnoCase {                           \
#name, name, code, message           \
  }
// The last three cases are the colliding ones: ERROR_TOO_MANY_SEMAPHORES is 100, which is also
// kCodeReadBeyondEnd, so it must come out as 1000 + 100 = 1100.
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrnoToCodeToMessage,
    testing::Values(MORVU_ERROR(ERROR_FILE_NOT_FOUND, 2, "File not found"),
                    MORVU_ERROR(ERROR_PATH_NOT_FOUND, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_INVALID_NAME, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_BAD_PATHNAME, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_FILENAME_EXCED_RANGE, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_DIRECTORY, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_CANT_RESOLVE_FILENAME, 3, "Invalid filename"),
                    MORVU_ERROR(ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"),
                    MORVU_ERROR(ERROR_ACCESS_DENIED, 5, "File access denied"),
                    MORVU_ERROR(ERROR_SHARING_VIOLATION, 5, "File access denied"),
                    MORVU_ERROR(ERROR_LOCK_VIOLATION, 5, "File access denied"),
                    MORVU_ERROR(ERROR_HANDLE_DISK_FULL, 101, "Disk full"),
                    MORVU_ERROR(ERROR_DISK_FULL, 101, "Disk full"),
                    // Every other error keeps its number, but for one that
                    // would read as a code of the table's own.
                    MORVU_ERROR(ERROR_NO_DATA, 232, "I/O error 232"),
                    MORVU_ERROR(ERROR_PIPE_NOT_CONNECTED, 233, "I/O error 233"),
                    MORVU_ERROR(ERROR_INVALID_HANDLE, 6, "I/O error 6"),
                    MORVU_ERROR(ERROR_TOO_MANY_SEMAPHORES, 1100, "I/O error 1100"),
                    MORVU_ERROR(ERROR_EXCL_SEM_ALREADY_OWNED, 1101, "I/O error 1101"),
                    MORVU_ERROR(ERROR_SEM_USER_LIMIT, 1106, "I/O error 1106")),
    [](const testing::TestParamInfo<TErrnoCase>& case_info) {
      // The name becomes the last part of the test's name, so each case needs a different one,
      // made only of letters, digits and underscores.
      return std::string(case_info.param.Name);
    });
#undef MORVU_ERROR

// The table writes Win32's numbers as numbers: each must be the SDK's for
// its name.
TEST(ErrorTable, WindowsNumbersAreTheSdksNames) {
#define MORVU_NAMED(name) \
  { #name, name }
  const std::pair<const char*, int> sdk[] = {
      MORVU_NAMED(ERROR_FILE_NOT_FOUND),
      MORVU_NAMED(ERROR_PATH_NOT_FOUND),
      MORVU_NAMED(ERROR_INVALID_NAME),
      MORVU_NAMED(ERROR_BAD_PATHNAME),
      MORVU_NAMED(ERROR_FILENAME_EXCED_RANGE),
      MORVU_NAMED(ERROR_DIRECTORY),
      MORVU_NAMED(ERROR_CANT_RESOLVE_FILENAME),
      MORVU_NAMED(ERROR_TOO_MANY_OPEN_FILES),
      MORVU_NAMED(ERROR_ACCESS_DENIED),
      MORVU_NAMED(ERROR_SHARING_VIOLATION),
      MORVU_NAMED(ERROR_LOCK_VIOLATION),
      MORVU_NAMED(ERROR_HANDLE_DISK_FULL),
      MORVU_NAMED(ERROR_DISK_FULL),
  };
#undef MORVU_NAMED
  // Counts the table's causes, found in the list or not, for the comparison of sizes at the end.
  std::size_t checked = 0;
  for (const TErrorEntry& entry : kErrorTable) {
    for (const TSystemCause& cause : entry.WindowsCauses) {
      bool known = false;
      for (const auto& [name, number] : sdk) {
        // Compared as a std::string because both sides are C strings, and == on those would
        // compare addresses.
        if (std::string(name) == cause.Name) {
          EXPECT_EQ(cause.Number, number) << name;
          known = true;
        }
      }
      EXPECT_TRUE(known) << cause.Name << " is not in this test's list";
      ++checked;
    }
  }
  // The loops only go from the table to the list; this catches the other direction. Both hold 13
  // names now, so a cause dropped from the table alone would give 12 against 13.
  EXPECT_EQ(checked, std::size(sdk)) << "a name of this list is not in the table";
}
#else
// The last four cases are in no entry, so their expected codes spell out Linux's numbers: EPIPE is
// 32 and gives 1032.
INSTANTIATE_TEST_SUITE_P(Errors, ErrnoToCodeToMessage,
                         testing::Values(TErrnoCase{"ENOENT", ENOENT, 2, "File not found"},
                                         TErrnoCase{"ENOTDIR", ENOTDIR, 3, "Invalid filename"},
                                         TErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, 3,
                                                    "Invalid filename"},
                                         TErrnoCase{"ELOOP", ELOOP, 3, "Invalid filename"},
                                         TErrnoCase{"EMFILE", EMFILE, 4, "Too many open files"},
                                         TErrnoCase{"ENFILE", ENFILE, 4, "Too many open files"},
                                         TErrnoCase{"EACCES", EACCES, 5, "File access denied"},
                                         TErrnoCase{"EPERM", EPERM, 5, "File access denied"},
                                         TErrnoCase{"EISDIR", EISDIR, 5, "File access denied"},
                                         TErrnoCase{"ENOSPC", ENOSPC, 101, "Disk full"},
                                         TErrnoCase{"EDQUOT", EDQUOT, 101, "Disk full"},
                                         TErrnoCase{"EIO", EIO, 1005, "I/O error 1005"},
                                         TErrnoCase{"EPIPE", EPIPE, 1032, "I/O error 1032"},
                                         TErrnoCase{"EBADF", EBADF, 1009, "I/O error 1009"},
                                         TErrnoCase{"EINTR", EINTR, 1004, "I/O error 1004"}),
                         [](const testing::TestParamInfo<TErrnoCase>& case_info) {
                           return std::string(case_info.param.Name);
                         });
#endif

TEST(ErrorCodes, StreamCodesAndTheirMessages) {
  struct TCase {
    int Code;
    const char* Message;
  };
  // Codes 104 and 105 are in the table with a null message, so they must read like a code it
  // lacks. The last case is the lowest int, with the sign and all ten digits; it is written as a
  // subtraction because 2147483648 does not fit an int.
  const TCase cases[] = {
      {100, "Read beyond end of file"}, {101, "Disk full"},
      {104, "I/O error 104"},           {105, "I/O error 105"},
      {106, "Invalid numeric input"},   {-2147483647 - 1, "I/O error -2147483648"},
  };
  // The temporary failure lives until the end of the full expression, so the text from what() is
  // still valid while it is compared.
  for (const TCase& c : cases) EXPECT_STREQ(EInOutError(c.Code, nullptr).what(), c.Message);
}

// A code listed twice, or a system error that two entries claim, would make
// the README's table say one thing and the programs another.
TEST(ErrorTable, EachCodeAndEachSystemErrorOnce) {
  std::set<int> codes;
  // Kept across all entries, so a number repeated in another entry is found as well as one
  // repeated within its own.
  std::set<int> errors;
  for (const TErrorEntry& entry : kErrorTable) {
    EXPECT_TRUE(codes.insert(entry.Code).second) << entry.Code;
    // Codes from kSystemCodeBase up are left to unlisted system errors; an entry there could be
    // mistaken for one of them.
    EXPECT_LT(entry.Code, kSystemCodeBase);
#ifdef _WIN32
    std::span<const TSystemCause> causes = entry.WindowsCauses;
#else
    // Only one system's column is gathered, since the same number may mean different things in the
    // two: 5 is EIO on Linux but ERROR_ACCESS_DENIED on Windows.
    std::span<const TSystemCause> causes = entry.LinuxCauses;
#endif
    for (const TSystemCause& cause : causes) {
      EXPECT_TRUE(errors.insert(cause.Number).second) << cause.Name;
      // The lookup returns the first entry that lists the number, so a number claimed twice would
      // also fail here, at the later entry.
      EXPECT_EQ(CodeFromSystemError(cause.Number), entry.Code) << cause.Name;
    }
  }
}

}  // namespace
}  // namespace morvu
