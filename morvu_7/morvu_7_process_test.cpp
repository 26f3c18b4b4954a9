// morvu_7 run as a process: it writes nothing, waits for one line, and reports
// a standard input it cannot read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/process.h"

namespace morvu::test {
namespace {

// Under the sanitizers start-up alone takes a while; a hang still fails.
constexpr int kExitTimeoutMs = 10000;

// Silence must not end the program, and one line must. Both halves are needed, since a program
// that ends at once would pass the second alone.
TEST(Morvu7, WaitsWhileInputIsSilentAndEndsAfterALine) {
  TempDir io;
  PipeEnds in = MakePipe();
  PipeEnds out = MakePipe();
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({ProgramPath("morvu_7"),
                     {},
                     Stream::Use(in.read.Get()),
                     Stream::Use(out.write.Get()),
                     Stream::Use(err.Get()),
                     {}});
  // With this copy closed only the child holds the writing end, so its exit gives the read below
  // an end of file.
  out.write.Reset();
  // -1 means the child is still running after the 300 ms; another value is the status it ended
  // with.
  int early = WaitExitFor(pid, 300);
  if (early != -1) {
    ADD_FAILURE() << "ended with status " << early << " before any input";
    return;
  }
  // The writing end stays open afterwards, so it is the line and not an end of input that releases
  // the child.
  ASSERT_EQ(write(in.write.Get(), "go\r\n", 4), 4);
  EXPECT_EQ(WaitExitOrKill(pid, kExitTimeoutMs), 0);
  EXPECT_EQ(ReadAvailable(out.read.Get(), 1000), "");
  EXPECT_EQ(ReadFile(io.File("err")), "");
}

// EmptyFile and WriterGone both give an end of input at once, one from a file and one from a pipe.
enum class In { EmptyFile, LineFile, WriterGone, Closed, WriteOnly, Directory };
enum class Out { File, Closed, Full };

struct Case {
  const char* name;
  In in;
  Out out;
  int status;
  const char* message;  // the failure report's message; null for none
};
// GoogleTest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Morvu7Run : public testing::TestWithParam<Case> {};

TEST_P(Morvu7Run, StatusAndReport) {
  const Case& c = GetParam();
  TempDir io;

  // Written for all cases, because both opens below need the file to exist. The second line of
  // LineFile shows that input left unread does no harm.
  WriteFile(io.File("in"), c.in == In::LineFile ? "line\r\nmore\r\n" : "");
  UniqueFd in_file = OpenFile(io.File("in"), O_RDONLY);
  // Open, and a regular file, but every read of it fails with EBADF.
  UniqueFd in_write_only = OpenFile(io.File("in"), O_WRONLY);
  // A directory opens for reading without error; it is the read that fails.
  UniqueFd in_directory = OpenFile(io.Path(), O_RDONLY | O_DIRECTORY);
  PipeEnds in_pipe = MakePipe();
  // With no writer left, a read of the empty pipe returns the end of input instead of blocking.
  in_pipe.write.Reset();
  // The Closed case keeps this value, so its branch below only breaks.
  Stream in = Stream::Closed();
  switch (c.in) {
    case In::EmptyFile:
    case In::LineFile:
      in = Stream::Use(in_file.Get());
      break;
    case In::WriterGone:
      in = Stream::Use(in_pipe.read.Get());
      break;
    case In::WriteOnly:
      in = Stream::Use(in_write_only.Get());
      break;
    case In::Directory:
      in = Stream::Use(in_directory.Get());
      break;
    case In::Closed:
      break;
  }

  // Created even when the case does not use it, so the check that it is empty has a file to read.
  UniqueFd out_file = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  // The device opens normally and fails each write with ENOSPC.
  UniqueFd full = OpenFile("/dev/full", O_WRONLY);
  Stream out = c.out == Out::File   ? Stream::Use(out_file.Get())
               : c.out == Out::Full ? Stream::Use(full.Get())
                                    : Stream::Closed();

  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({ProgramPath("morvu_7"), {}, in, out, Stream::Use(err.Get()), {}});
  EXPECT_EQ(WaitExitOrKill(pid, kExitTimeoutMs), c.status);
  EXPECT_EQ(ReadFile(io.File("out")), "");
  std::string report = ReadFile(io.File("err"));
  if (c.message == nullptr) {
    EXPECT_EQ(report, "");
  } else {
    EXPECT_TRUE(IsFailureReport(report, "EInOutError", "morvu_7", c.message)) << report;
  }
}

// An end of input releases the wait just as a line does, so those cases end with status 0. The
// write-only descriptor gives 1009, which is 1000 plus EBADF, 9 on Linux.
INSTANTIATE_TEST_SUITE_P(
    Runs, Morvu7Run,
    testing::Values(Case{"EndOfInput", In::EmptyFile, Out::File, 0, nullptr},
                    Case{"OneLine", In::LineFile, Out::File, 0, nullptr},
                    Case{"WriterGone", In::WriterGone, Out::File, 0, nullptr},
                    // Standard output is never used, so its failing cannot matter.
                    Case{"OutputClosed", In::EmptyFile, Out::Closed, 0, nullptr},
                    Case{"OutputFull", In::EmptyFile, Out::Full, 0, nullptr},
                    Case{"InputClosed", In::Closed, Out::File, 1, "I/O error 104."},
                    Case{"InputUnreadable", In::WriteOnly, Out::File, 1, "I/O error 1009."},
                    Case{"InputADirectory", In::Directory, Out::File, 1, "File access denied."}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvu::test
