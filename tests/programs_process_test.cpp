// morvu_9 and morvu_10 run as real processes on files, pipes, terminals,
// devices and closed descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/process.h"

namespace morvu::test {
namespace {

// A run that hangs is a failure, not a stuck test.
constexpr int kExitTimeoutMs = 10000;

// One element line: values in plain decimal, each followed by one blank.
std::optional<std::vector<int>> ParseLine(const std::string& line) {
  static const std::regex format(R"(((-?[1-9][0-9]*|0) )*)");
  if (!std::regex_match(line, format)) return std::nullopt;
  std::vector<int> values;
  for (std::size_t at = 0; at < line.size();) {
    std::size_t blank = line.find(' ', at);
    values.push_back(std::stoi(line.substr(at, blank - at)));
    at = blank + 1;
  }
  return values;
}

std::vector<int> InRange(const std::vector<int>& values) {
  std::vector<int> kept;
  for (int v : values) {
    if (v >= -20 && v <= 20) kept.push_back(v);
  }
  return kept;
}

std::vector<int> WithoutLastNegative(const std::vector<int>& values) {
  std::vector<int> kept = values;
  auto last = std::find_if(kept.rbegin(), kept.rend(), [](int v) { return v < 0; });
  if (last != kept.rend()) kept.erase(std::next(last).base());
  return kept;
}

struct Program {
  const char* name;
  std::vector<int> (*filter)(const std::vector<int>&);
};

void PrintTo(const Program& program, std::ostream* os) {
  *os << program.name;
}

const Program kPrograms[] = {{"morvu_9", InRange}, {"morvu_10", WithoutLastNegative}};

std::string ProgramName(const ::testing::TestParamInfo<Program>& info) {
  return info.param.name;
}

// Exactly two CR LF lines: 20 values in -50..50, then the program's filter of them.
::testing::AssertionResult IsRunOutput(const Program& program, const std::string& out) {
  std::size_t first_end = out.find("\r\n");
  if (first_end == std::string::npos) return ::testing::AssertionFailure() << "no line: " << out;
  std::size_t second_end = out.find("\r\n", first_end + 2);
  if (second_end == std::string::npos || second_end + 2 != out.size()) {
    return ::testing::AssertionFailure()
           << "not exactly two lines: " << ::testing::PrintToString(out);
  }
  auto first = ParseLine(out.substr(0, first_end));
  auto second = ParseLine(out.substr(first_end + 2, second_end - first_end - 2));
  if (!first || !second) {
    return ::testing::AssertionFailure() << "malformed line: " << ::testing::PrintToString(out);
  }
  if (first->size() != 20) return ::testing::AssertionFailure() << "not 20 values: " << out;
  for (int v : *first) {
    if (v < -50 || v > 50) return ::testing::AssertionFailure() << v << " out of -50..50";
  }
  if (*second != program.filter(*first)) {
    return ::testing::AssertionFailure()
           << "second line is not the filter of the first: " << ::testing::PrintToString(out);
  }
  return ::testing::AssertionSuccess();
}

void WriteBytes(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class Programs : public ::testing::TestWithParam<Program> {
 protected:
  std::string Path() const { return ProgramPath(GetParam().name); }
  ::testing::AssertionResult Reported(const std::string& err, const char* message) const {
    if (IsFailureReport(err, "EInOutError", GetParam().name, message)) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "not the report \"" << message << "\": " << ::testing::PrintToString(err);
  }
};

INSTANTIATE_TEST_SUITE_P(Both, Programs, ::testing::ValuesIn(kPrograms), ProgramName);

// --- Normal runs with standard output on a file ---

TEST_P(Programs, ToAFileWritesTwoLinesWhateverEndsTheWait) {
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"end of input", ""},       {"line feed", "\n"},
      {"CR LF", "\r\n"},          {"typed text", "anything typed\n"},
      {"lone CR then end", "\r"}, {"byte 26", "\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = RunWithFiles(GetParam().name, c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(IsRunOutput(GetParam(), run.out));
  }
}

TEST_P(Programs, RunsAtDifferentMomentsPrintDifferentLists) {
  Outcome a = RunWithFiles(GetParam().name, "");
  Outcome b = RunWithFiles(GetParam().name, "");
  ASSERT_TRUE(IsRunOutput(GetParam(), a.out));
  ASSERT_TRUE(IsRunOutput(GetParam(), b.out));
  EXPECT_NE(a.out.substr(0, a.out.find("\r\n")), b.out.substr(0, b.out.find("\r\n")));
}

// --- The closing wait on a pipe that stays open ---

TEST_P(Programs, WaitOnAnOpenPipeEndsOnlyAtALineEnd) {
  struct Case {
    const char* name;
    std::string input;
    bool ends;  // without the writer closing the pipe
  };
  const Case cases[] = {
      {"line feed", "\n", true}, {"CR LF", "\r\n", true},     {"text and LF", "abc\n", true},
      {"byte 26", "\x1A", true}, {"lone CR", "abc\r", false}, {"text only", "abc", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir io;
    PipeEnds in = MakePipe();
    UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
    UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = Spawn({Path(),
                       {},
                       Stream::Use(in.read.Get()),
                       Stream::Use(out.Get()),
                       Stream::Use(err.Get()),
                       {}});
    WriteBytes(in.write.Get(), c.input);
    if (!c.ends) {
      EXPECT_EQ(WaitExitFor(pid, 300), -1) << "ended before the line did";
      in.write.Reset();  // the end of input ends the wait
    }
    EXPECT_EQ(WaitExitOrKill(pid, kExitTimeoutMs), 0);
    EXPECT_TRUE(IsRunOutput(GetParam(), ReadFile(io.File("out"))));
    EXPECT_EQ(ReadFile(io.File("err")), "");
  }
}

TEST_P(Programs, StandardInputAtItsEnd) {
  struct Case {
    const char* name;
    bool pipe;
  };
  for (const Case& c : {Case{"empty file", false}, Case{"closed pipe", true}}) {
    SCOPED_TRACE(c.name);
    TempDir io;
    WriteFile(io.File("in"), "");
    PipeEnds pipe = MakePipe();
    pipe.write.Reset();
    UniqueFd file = OpenFile(io.File("in"), O_RDONLY);
    UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = Spawn({Path(),
                       {},
                       Stream::Use(c.pipe ? pipe.read.Get() : file.Get()),
                       Stream::Use(out.Get()),
                       {},
                       {}});
    EXPECT_EQ(WaitExitFor(pid, kExitTimeoutMs), 0);
    EXPECT_TRUE(IsRunOutput(GetParam(), ReadFile(io.File("out"))));
  }
}

// --- Delivery of standard output ---

TEST_P(Programs, ToAPipeNothingArrivesBeforeTheWaitEnds) {
  PipeEnds in = MakePipe();
  PipeEnds out = MakePipe();
  pid_t pid = Spawn({Path(), {}, Stream::Use(in.read.Get()), Stream::Use(out.write.Get()), {}, {}});
  out.write.Reset();
  pollfd p{out.read.Get(), POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 300), 0) << "output arrived during the wait";
  WriteBytes(in.write.Get(), "\n");
  std::string got = ReadAvailable(out.read.Get(), kExitTimeoutMs);
  EXPECT_EQ(WaitExitFor(pid, kExitTimeoutMs), 0);
  EXPECT_TRUE(IsRunOutput(GetParam(), got));
}

TEST_P(Programs, ToATerminalBothLinesShowBeforeAnyInput) {
  Terminal tty = OpenTerminal();
  PipeEnds in = MakePipe();
  pid_t pid =
      Spawn({Path(), {}, Stream::Use(in.read.Get()), Stream::Use(tty.follower.Get()), {}, {}});
  tty.follower.Reset();
  std::string shown;
  for (int tries = 0; tries < 100 && std::count(shown.begin(), shown.end(), '\n') < 2; ++tries) {
    shown += ReadAvailable(tty.leader.Get(), 100);
  }
  EXPECT_EQ(WaitExitFor(pid, 0), -1) << "ended without input";
  EXPECT_TRUE(IsRunOutput(GetParam(), shown));
  WriteBytes(in.write.Get(), "\r\n");
  EXPECT_EQ(WaitExitFor(pid, kExitTimeoutMs), 0);
  EXPECT_EQ(ReadAvailable(tty.leader.Get(), 100), "") << "more output after the wait";
}

TEST_P(Programs, TerminalAsStandardInputEndsAtEnter) {
  // The terminal's line discipline turns the Enter key's CR into LF.
  Terminal tty = OpenTerminal();
  TempDir io;
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({Path(), {}, Stream::Use(tty.follower.Get()), Stream::Use(out.Get()), {}, {}});
  WriteBytes(tty.leader.Get(), "typed");
  EXPECT_EQ(WaitExitFor(pid, 300), -1) << "ended before Enter";
  WriteBytes(tty.leader.Get(), "\r");
  EXPECT_EQ(WaitExitOrKill(pid, kExitTimeoutMs), 0);
  EXPECT_TRUE(IsRunOutput(GetParam(), ReadFile(io.File("out"))));
}

// --- Failures: report on standard error, status 1 ---

// Standard error on a file; standard input an open pipe nobody writes to, so a
// run that reaches the wait would hang rather than end.
struct FailedRun {
  int status = -1;
  std::string err;
};

FailedRun RunFailing(const std::string& path, Stream in, Stream out, bool reset_sigpipe = false) {
  TempDir io;
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  PipeEnds silent = MakePipe();
  if (in.kind == Stream::Kind::Inherit) in = Stream::Use(silent.read.Get());
  std::function<void()> before_exec;
  // The program must not depend on the disposition it was started with.
  if (reset_sigpipe) before_exec = [] { std::signal(SIGPIPE, SIG_DFL); };
  pid_t pid = Spawn({path, {}, in, out, Stream::Use(err.Get()), before_exec});
  FailedRun run;
  run.status = WaitExitOrKill(pid, kExitTimeoutMs);
  run.err = ReadFile(io.File("err"));
  return run;
}

TEST_P(Programs, DiskFullOnTheFirstWriteToADevice) {
  UniqueFd full = OpenFile("/dev/full", O_WRONLY);
  FailedRun run = RunFailing(Path(), {}, Stream::Use(full.Get()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "Disk full."));
}

TEST_P(Programs, ClosedStandardOutput) {
  FailedRun run = RunFailing(Path(), {}, Stream::Closed());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 105."));
}

TEST_P(Programs, ReportNamesTheExecutableNotTheNameItWasStartedBy) {
  TempDir dir;
  std::string alias = dir.File("alias.run");
  ASSERT_EQ(symlink(Path().c_str(), alias.c_str()), 0);
  FailedRun run = RunFailing(alias, {}, Stream::Closed());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 105."));
}

TEST_P(Programs, UnidentifiableStandardOutputCountsAsClosed) {
  // A directory is neither a device, a file nor a pipe.
  TempDir dir;
  UniqueFd directory = OpenFile(dir.Path(), O_RDONLY | O_DIRECTORY);
  FailedRun run = RunFailing(Path(), {}, Stream::Use(directory.Get()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 105."));
}

TEST_P(Programs, ClosedStandardInputAfterBothLines) {
  TempDir io;
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  FailedRun run = RunFailing(Path(), Stream::Closed(), Stream::Use(out.Get()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 104."));
  EXPECT_TRUE(IsRunOutput(GetParam(), ReadFile(io.File("out"))));
}

TEST_P(Programs, UnreadableStandardInputAfterBothLines) {
  TempDir io;
  WriteFile(io.File("in"), "\n");
  UniqueFd in = OpenFile(io.File("in"), O_WRONLY);
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  FailedRun run = RunFailing(Path(), Stream::Use(in.Get()), Stream::Use(out.Get()));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 1009."));  // EBADF
  EXPECT_TRUE(IsRunOutput(GetParam(), ReadFile(io.File("out"))));
}

TEST_P(Programs, HeldOutputLostAtTheEndIsAFailure) {
  // The output is held until the end of the run, so a reader that has gone
  // shows only when it is delivered at exit.
  struct Case {
    const char* name;
    bool stdin_at_end;
  };
  for (const Case& c :
       {Case{"after the wait ended at a line", false}, Case{"after the end of input", true}}) {
    SCOPED_TRACE(c.name);
    TempDir io;
    WriteFile(io.File("in"), c.stdin_at_end ? "" : "\n");
    UniqueFd in = OpenFile(io.File("in"), O_RDONLY);
    PipeEnds out = MakePipe();
    out.read.Reset();
    FailedRun run = RunFailing(Path(), Stream::Use(in.Get()), Stream::Use(out.write.Get()), true);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Reported(run.err, "I/O error 1032."));  // EPIPE
  }
}

TEST_P(Programs, ReaderGoneWhileWaiting) {
  PipeEnds in = MakePipe();
  PipeEnds out = MakePipe();
  TempDir io;
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({Path(),
                     {},
                     Stream::Use(in.read.Get()),
                     Stream::Use(out.write.Get()),
                     Stream::Use(err.Get()),
                     [] { std::signal(SIGPIPE, SIG_DFL); }});
  out.write.Reset();
  EXPECT_EQ(WaitExitFor(pid, 200), -1);
  out.read.Reset();
  WriteBytes(in.write.Get(), "\n");
  EXPECT_EQ(WaitExitFor(pid, kExitTimeoutMs), 1);
  EXPECT_TRUE(Reported(ReadFile(io.File("err")), "I/O error 1032."));
}

// The report's address, given to addr2line, names `function` among the frames
// of the failing statement.
[[maybe_unused]] ::testing::AssertionResult ResolvesTo(const std::string& program,
                                                       const std::string& report,
                                                       const char* function) {
  std::smatch address;
  if (!std::regex_search(report, address, std::regex(" at ([0-9A-F]{8})\\."))) {
    return ::testing::AssertionFailure() << "no address in " << report;
  }
  std::string command = "addr2line -f -i -C -e " + program + " 0x" + address[1].str();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
  std::string lines;
  char block[512];
  while (std::size_t n = fread(block, 1, sizeof block, pipe)) lines.append(block, n);
  int status = pclose(pipe);
  if (status != 0 || lines.find(function) == std::string::npos ||
      lines.find("??") != std::string::npos) {
    return ::testing::AssertionFailure() << command << " gave:\n" << lines;
  }
  return ::testing::AssertionSuccess();
}

[[maybe_unused]] bool HaveAddr2line() {
  return access("/usr/bin/addr2line", X_OK) == 0;
}

// The address in a report names the failing statement's function.
TEST_P(Programs, ReportAddressResolvesToTheFailingFunction) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "addresses are checked in the release build";
#else
  if (!HaveAddr2line()) GTEST_SKIP() << "no addr2line";
  TempDir io;
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  UniqueFd full = OpenFile("/dev/full", O_WRONLY);
  PipeEnds gone = MakePipe();
  gone.read.Reset();
  // The end delivery needs the wait to pass: input at its end.
  WriteFile(io.File("empty"), "");
  UniqueFd empty = OpenFile(io.File("empty"), O_RDONLY);
  struct Case {
    const char* name;
    Stream in, out;
    const char* function;
  };
  const Case cases[] = {
      {"first write", {}, Stream::Use(full.Get()), "morvu::i8::PrintList"},
      {"closing wait", Stream::Closed(), Stream::Use(out.Get()), "Main"},
      {"delivery at the end", Stream::Use(empty.Get()), Stream::Use(gone.write.Get()),
       "morvu::RunProgram"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FailedRun run = RunFailing(Path(), c.in, c.out, true);
    ASSERT_EQ(run.status, 1);
    EXPECT_TRUE(ResolvesTo(Path(), run.err, c.function));
  }
#endif
}

struct LimitedRun {
  int status = -1;
  std::string out, err;
};

[[maybe_unused]] LimitedRun RunWithAddressSpace(const std::string& path, rlim_t limit) {
  TempDir io;
  WriteFile(io.File("in"), "");
  UniqueFd in = OpenFile(io.File("in"), O_RDONLY);
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn(
      {path, {}, Stream::Use(in.Get()), Stream::Use(out.Get()), Stream::Use(err.Get()), [limit] {
         rlimit as{limit, limit};
         if (setrlimit(RLIMIT_AS, &as) != 0) _exit(125);
       }});
  LimitedRun run;
  run.status = WaitExitOrKill(pid, kExitTimeoutMs);
  run.out = ReadFile(io.File("out"));
  run.err = ReadFile(io.File("err"));
  return run;
}

TEST_P(Programs, ExhaustedHeapWhileBuildingTheList) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#else
  // The largest address-space limit the run does not survive must be met by
  // the node heap, before anything is written. Far lower, the program cannot
  // even start, which is no report of ours.
  rlim_t survives = rlim_t{64} << 20;
  rlim_t fails = rlim_t{64} << 10;
  ASSERT_EQ(RunWithAddressSpace(Path(), survives).status, 0);
  while (survives - fails > 4096) {
    rlim_t middle = fails + (survives - fails) / 2;
    (RunWithAddressSpace(Path(), middle).status == 0 ? survives : fails) = middle;
  }
  SCOPED_TRACE(fails);
  LimitedRun run = RunWithAddressSpace(Path(), fails);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsFailureReport(run.err, "EOutOfMemory", GetParam().name, "Out of memory."))
      << ::testing::PrintToString(run.err);
  EXPECT_EQ(run.out, "");
  if (HaveAddr2line()) {
    EXPECT_TRUE(ResolvesTo(Path(), run.err, "morvu::i8::FillRandom"));
  }
#endif
}

// --- Programs run one after another on one standard input ---

TEST(ChainedRuns, EachProgramTakesItsOwnLineFromAFile) {
  TempDir io;
  WriteFile(io.File("in"), "first\nsecond\n");
  UniqueFd in = OpenFile(io.File("in"), O_RDONLY);
  off_t offsets[2] = {6, 13};
  for (int i = 0; i < 2; ++i) {
    const Program& program = kPrograms[i];
    SCOPED_TRACE(program.name);
    UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = Spawn(
        {ProgramPath(program.name), {}, Stream::Use(in.Get()), Stream::Use(out.Get()), {}, {}});
    EXPECT_EQ(WaitExitFor(pid, kExitTimeoutMs), 0);
    EXPECT_EQ(lseek(in.Get(), 0, SEEK_CUR), offsets[i]);
    EXPECT_TRUE(IsRunOutput(program, ReadFile(io.File("out"))));
  }
}

TEST(ChainedRuns, EachProgramTakesItsOwnLineFromAPipe) {
  TempDir io;
  PipeEnds in = MakePipe();
  WriteBytes(in.write.Get(), "first\nsecond\n");
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
    pid_t pid = Spawn({ProgramPath(program.name),
                       {},
                       Stream::Use(in.read.Get()),
                       Stream::Use(out.Get()),
                       {},
                       {}});
    // The writer stays open: a program that took both lines would leave the
    // second one waiting for ever.
    EXPECT_EQ(WaitExitOrKill(pid, kExitTimeoutMs), 0);
    EXPECT_TRUE(IsRunOutput(program, ReadFile(io.File("out"))));
  }
  WriteBytes(in.write.Get(), "third\n");
  EXPECT_EQ(ReadAvailable(in.read.Get(), 0), "third\n");
}

}  // namespace
}  // namespace morvu::test
