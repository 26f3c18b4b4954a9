// morvu_5 run as a process: the answer line on every kind of output, never a
// wait on input, and the failure report when the answer cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>

#include "tests/process.h"

namespace morvu::test {
namespace {

enum class In { SilentPipe, Closed, Directory };
enum class Out { File, Pipe, Terminal, Full, Closed, ReaderGone };

struct Case {
  const char* name;
  In in;
  Out out;
  int status;
  const char* out_text;  // what standard output holds, where it can be read back
  const char* message;   // the failure report's message; null for none
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Under the sanitizers start-up alone takes a while; a hang still fails.
constexpr int kExitTimeoutMs = 10000;

class Morvu5Run : public testing::TestWithParam<Case> {};

TEST_P(Morvu5Run, AnswerAndStatus) {
  const Case& c = GetParam();
  TempDir io;

  // The test keeps the writing end of the silent pipe open for the whole run.
  PipeEnds in_pipe = MakePipe();
  UniqueFd in_dir = OpenFile(io.Path(), O_RDONLY | O_DIRECTORY);
  Stream in = c.in == In::SilentPipe ? Stream::Use(in_pipe.read.Get())
              : c.in == In::Closed   ? Stream::Closed()
                                     : Stream::Use(in_dir.Get());

  PipeEnds out_pipe = MakePipe();
  Terminal terminal = OpenTerminal();
  UniqueFd out_file = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  UniqueFd full = OpenFile("/dev/full", O_WRONLY);
  if (c.out == Out::ReaderGone) out_pipe.read.Reset();
  Stream out = Stream::Closed();
  switch (c.out) {
    case Out::File:
      out = Stream::Use(out_file.Get());
      break;
    case Out::Pipe:
    case Out::ReaderGone:
      out = Stream::Use(out_pipe.write.Get());
      break;
    case Out::Terminal:
      out = Stream::Use(terminal.follower.Get());
      break;
    case Out::Full:
      out = Stream::Use(full.Get());
      break;
    case Out::Closed:
      break;
  }

  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({ProgramPath("morvu_5"), {}, in, out, Stream::Use(err.Get()), {}});
  // Only the child holds these now, so reading them back ends with its exit.
  out_pipe.write.Reset();
  terminal.follower.Reset();
  int status = WaitExitOrKill(pid, kExitTimeoutMs);
  EXPECT_EQ(status, c.status);

  std::string written;
  switch (c.out) {
    case Out::File:
      written = ReadFile(io.File("out"));
      break;
    case Out::Pipe:
      written = ReadAvailable(out_pipe.read.Get(), 1000);
      break;
    case Out::Terminal:
      written = ReadAvailable(terminal.leader.Get(), 1000);
      break;
    default:
      break;
  }
  EXPECT_EQ(written, c.out_text);

  std::string report = ReadFile(io.File("err"));
  if (c.message == nullptr) {
    EXPECT_EQ(report, "");
  } else {
    EXPECT_TRUE(IsFailureReport(report, "EInOutError", "morvu_5", c.message)) << report;
  }
}

// The list is empty, and the empty list counts as evenly spaced.
INSTANTIATE_TEST_SUITE_P(
    Runs, Morvu5Run,
    testing::Values(Case{"ToPipeWithInputOpenAndSilent", In::SilentPipe, Out::Pipe, 0, "TRUE\r\n",
                         nullptr},
                    Case{"ToFile", In::SilentPipe, Out::File, 0, "TRUE\r\n", nullptr},
                    Case{"ToTerminal", In::SilentPipe, Out::Terminal, 0, "TRUE\r\n", nullptr},
                    // Standard input is never read, so its failing cannot matter.
                    Case{"InputClosed", In::Closed, Out::File, 0, "TRUE\r\n", nullptr},
                    Case{"InputUnreadable", In::Directory, Out::File, 0, "TRUE\r\n", nullptr},
                    Case{"DiskFull", In::SilentPipe, Out::Full, 1, "", "Disk full."},
                    Case{"OutputClosed", In::SilentPipe, Out::Closed, 1, "", "I/O error 105."},
                    Case{"ReaderGone", In::SilentPipe, Out::ReaderGone, 1, "", "I/O error 1032."}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace morvu::test
