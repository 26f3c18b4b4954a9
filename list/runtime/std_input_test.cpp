// The closing wait: one line read from standard input, and not a byte more.
#include "list/runtime/std_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "list/runtime/failure.h"
#include "tests/support/descriptors.h"
#include "tests/support/standard_streams.h"
#include "tests/support/test_names.h"

namespace morvu {
namespace {

// Runs WaitForLine on the same table of inputs through a pipe and through a file, and checks what
// is left for the next reader. The pipe test reads out the remaining bytes, while the file test
// looks at the descriptor's offset. A last test redirects standard input to descriptors that
// cannot be read and expects an EInOutError with a given code and message.
struct TWaitCase {
  const char* Name;
  std::string Input;
  std::string Left;  // what the wait must leave unread
};
void PrintTo(const TWaitCase& c, std::ostream* os) {
  *os << c.Name;
}

// A carriage return alone does not end the line, but byte 26 does. The long line is 10005 bytes
// with its tail, more than two blocks of 4096, so on a file its end is found in the third read.
const TWaitCase kWaitCases[] = {
    {"line feed", "abc\nnext\n", "next\n"},
    {"empty line", "\nnext", "next"},
    {"carriage return and line feed", "abc\r\nnext", "next"},
    {"lone carriage return", "a\rb\nnext", "next"},
    {"carriage return then end", "abc\r", ""},
    {"byte 26",
     "ab\x1A"
     "next\n",
     "next\n"},
    {"end of input", "abc", ""},
    {"nothing", "", ""},
    {"long line", std::string(10000, 'x') + "\nnext", "next"},
};

// The names in the table contain blanks, which gtest does not accept in a test name.
std::string WaitCaseName(const testing::TestParamInfo<TWaitCase>& case_info) {
  return test::CamelName(case_info.param.Name);
}

class WaitForLineTable : public testing::TestWithParam<TWaitCase> {};

TEST_P(WaitForLineTable, OnAPipeReadsUpToTheLineEndOnly) {
  const TWaitCase& c = GetParam();
  test::TPipeEnds pipe = test::MakePipe();
  // The whole input is written before anything reads it, so the pipe must have room for it or the
  // write would block.
  fcntl(pipe.Write.Get(), F_SETPIPE_SZ, 1 << 16);
  ASSERT_EQ(write(pipe.Write.Get(), c.Input.data(), c.Input.size()),
            static_cast<ssize_t>(c.Input.size()));
  // Without a writer left, the cases that have no line end reach the end of input; otherwise the
  // wait would block.
  pipe.Write.Reset();
  test::TStandardInputFrom redirect(pipe.Read.Get());
  WaitForLine();
  EXPECT_EQ(test::ReadAvailable(pipe.Read.Get(), 0), c.Left);
}

TEST_P(WaitForLineTable, OnAFileLeavesTheOffsetAfterTheLineEnd) {
  const TWaitCase& c = GetParam();
  test::TTempDir dir;
  test::WriteFile(dir.File("in"), c.Input);
  test::TUniqueFd in = test::OpenFile(dir.File("in"), O_RDONLY);
  test::TStandardInputFrom redirect(in.Get());
  WaitForLine();
  // For "abc\nnext\n" this is 9 - 5 = 4, the offset just after the line feed.
  EXPECT_EQ(lseek(in.Get(), 0, SEEK_CUR), static_cast<off_t>(c.Input.size() - c.Left.size()));
}

INSTANTIATE_TEST_SUITE_P(Lines, WaitForLineTable, testing::ValuesIn(kWaitCases), WaitCaseName);

TEST(WaitForLine, OnAFailingInputRaises) {
  test::TTempDir dir;
  test::WriteFile(dir.File("in"), "line\n");
  test::TUniqueFd write_only = test::OpenFile(dir.File("in"), O_WRONLY);
  struct TCase {
    const char* Name;
    int Fd;
    int Code;
    const char* Message;
  };
  // Opened before the next descriptor is closed again, because a later open could take over the
  // freed number and the closed case would then name the directory.
  test::TUniqueFd directory = test::OpenFile(dir.Path(), O_RDONLY | O_DIRECTORY);
  int closed = test::OpenFile(dir.File("in"), O_RDONLY).Get();  // closed again at once
  const TCase cases[] = {
      {"closed", closed, 104, "I/O error 104"},
      {"not readable", write_only.Get(), 1000 + EBADF, "I/O error 1009"},
      {"a directory", directory.Get(), 5, "File access denied"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TStandardInputFrom redirect(c.Fd);
    try {
      WaitForLine();
      ADD_FAILURE() << "no failure raised";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.Code(), c.Code);
      EXPECT_STREQ(failure.what(), c.Message);
    }
  }
}

}  // namespace
}  // namespace morvu
