// The error table as the runtime uses it: system errors to codes, codes to
// messages.
#include "list/error_table.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <set>
#include <string>

#include "list/failure.h"
#include "list/platform.h"

namespace morvu {
namespace {

// The expected code and message are written out as literals in each case, not taken from
// kErrorTable, so a changed table entry fails here until its case is changed too.
struct TErrnoCase {
  const char* Name;
  int Errno;
  int Code;
  const char* Message;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TErrnoCase; without it a failing case is shown as raw bytes.
void PrintTo(const TErrnoCase& c, std::ostream* os) {
  *os << c.Name;
}

class ErrnoToCodeToMessage : public testing::TestWithParam<TErrnoCase> {};

TEST_P(ErrnoToCodeToMessage, GivesTheTablesCodeAndItsMessage) {
  const TErrnoCase& c = GetParam();
  int code = CodeFromErrno(c.Errno);
  EXPECT_EQ(code, c.Code);
  // The message depends on the code alone, so a null address is enough here.
  EInOutError failure(code, nullptr);
  EXPECT_EQ(failure.Code(), c.Code);
  EXPECT_STREQ(failure.what(), c.Message);
  EXPECT_STREQ(failure.ClassName(), "EInOutError");
}

// The last four are in no table entry and get kSystemCodeBase plus their number: EIO is 5 on
// Linux, so 1000 + 5 = 1005, and the message falls back to the numbered form.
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
                           // Test names may hold only letters, digits and underscores and must be
                           // unique within the suite, which the errno names satisfy.
                           return std::string(case_info.param.Name);
                         });

// 104 and 105 have entries with a null message, so they read like unlisted codes. The smallest int
// gives the longest numbered message, 21 characters, which must fit the exception's buffer uncut.
TEST(ErrorCodes, StreamCodesAndTheirMessages) {
  struct TCase {
    int Code;
    const char* Message;
  };
  const TCase cases[] = {
      {100, "Read beyond end of file"}, {101, "Disk full"},
      {104, "I/O error 104"},           {105, "I/O error 105"},
      {106, "Invalid numeric input"},   {-2147483647 - 1, "I/O error -2147483648"},
  };
  // The temporary exception lives to the end of the full expression, so the text from what() is
  // still valid while it is compared.
  for (const TCase& c : cases) EXPECT_STREQ(EInOutError(c.Code, nullptr).what(), c.Message);
}

// A code listed twice, or a system error that two entries claim, would make
// the README's table say one thing and the programs another.
TEST(ErrorTable, EachCodeAndEachSystemErrorOnce) {
  std::set<int> codes;
  // Shared by all entries, so a system error claimed by two different codes is caught as well.
  std::set<int> errors;
  for (const TErrorEntry& entry : kErrorTable) {
    EXPECT_TRUE(codes.insert(entry.Code).second) << entry.Code;
    // System error numbers are positive, so a code below the base cannot equal a fallback code.
    EXPECT_LT(entry.Code, kSystemCodeBase);
    for (const TErrnoCause& cause : entry.Causes) {
      EXPECT_TRUE(errors.insert(cause.Errno).second) << cause.Name;
      EXPECT_EQ(CodeFromErrno(cause.Errno), entry.Code) << cause.Name;
    }
  }
}

}  // namespace
}  // namespace morvu
