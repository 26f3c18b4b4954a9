// The conventions every program shares, run on each program of the build's
// program list as a real process on files, pipes, terminals, devices and
// closed descriptors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/process.h"

// NOLINTBEGIN(readability-identifier-naming): the process harness is named in
// GoogleTest's style (docs/contributing.md, "Names").
namespace morvu::test {
namespace {

// --- What each program does ---

// The input file of the programs that read one, and what a normal run of
// such a program writes for it.
constexpr std::string_view kInputFile = "3 -1 0 -7";
constexpr std::string_view kInputFileOutput = "3 -1 1 0 -7 7 ";

// A row of the build's table of the programs, and the functions of its reports.
struct Program {
  std::string name;
  bool waits = false;       // makes the closing wait
  bool writes = false;      // writes to standard output
  bool random = false;      // draws a fresh list at every run
  bool reads_file = false;  // morvu_3_inp.txt in its working directory
  // The function of the statement that takes the nodes of the list it builds
  // before any output (empty: it builds none such).
  std::string builds_list;
  bool described = false;  // its row has every column
};

void PrintTo(const Program* program, std::ostream* os) {
  *os << program->name;
}

// Every program of the table, in its order.
const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = [] {
    std::vector<Program> rows;
    std::istringstream table(ReadFile(MORVU_PROGRAM_TABLE));
    for (std::string line; std::getline(table, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string waits, output, list, input, builds_list;
      Program row;
      fields >> row.name >> waits >> output >> list >> input >> builds_list;
      row.waits = waits == "waits";
      row.writes = output != "nothing";
      row.random = list == "random";
      row.reads_file = input == "reads-file";
      row.described = !builds_list.empty();
      if (builds_list != "-") row.builds_list = builds_list;
      rows.push_back(row);
    }
    return rows;
  }();
  return programs;
}

// The programs of the table, in its order, that `keep` keeps.
std::vector<const Program*> Listed(bool (*keep)(const Program&) = nullptr) {
  std::vector<const Program*> programs;
  for (const Program& program : Programs()) {
    if (keep == nullptr || keep(program)) programs.push_back(&program);
  }
  return programs;
}

std::string ProgramName(const ::testing::TestParamInfo<const Program*>& info) {
  return info.param->name;
}

// What the output checker every harness calls says of `out` from `program`,
// with the checker's `options`.
::testing::AssertionResult Checked(const Program& program, const std::string& out,
                                   std::string options) {
  TTempDir dir;
  WriteFile(dir.File("out"), out);
  std::string command = std::string(MORVU_PYTHON) + " '" + MORVU_OUTPUT_CHECKER + "' '" +
                        MORVU_PROGRAM_TABLE + "' " + program.name + " '" + dir.File("out") + "'";
  if (options == "--same-as") {
    WriteFile(dir.File("expected"), kInputFileOutput);
    options += " '" + dir.File("expected") + "'";
  }
  command += " " + options + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
  std::string said;
  char block[512];
  while (std::size_t n = std::fread(block, 1, sizeof block, pipe)) said.append(block, n);
  if (pclose(pipe) != 0) return ::testing::AssertionFailure() << said;
  return ::testing::AssertionSuccess();
}

// `out` is what a normal run of `program` writes; with the input file above,
// exactly its output.
::testing::AssertionResult IsOutput(const Program& program, const std::string& out) {
  return Checked(program, out, program.reads_file ? "--same-as" : "");
}

// `out` is what `program` answers to a lone --version, or else to a lone --help.
::testing::AssertionResult IsAnswer(const Program& program, const std::string& out, bool version) {
  return Checked(program, out, version ? "--version-of " MORVU_VERSION : "--usage");
}

TEST(ProgramTable, DescribesEveryListedProgram) {
  ASSERT_FALSE(Programs().empty()) << MORVU_PROGRAM_TABLE;
  for (const Program& program : Programs()) {
    EXPECT_TRUE(program.described) << program.name << ": its row lacks a column";
  }
}

// --- The shared suite ---

class Conventions : public ::testing::TestWithParam<const Program*> {
 protected:
  void SetUp() override {
    if (P().reads_file) WriteFile(work_.File("morvu_3_inp.txt"), kInputFile);
  }
  const Program& P() const { return *GetParam(); }
  std::string Path() const { return ProgramPath(P().name); }

  // A run in the directory that holds the program's input file.
  Launch Of(Stream in, Stream out, Stream err = Stream::OutputFile()) const {
    return {P().name, work_.Path(), std::move(in), std::move(out), std::move(err), {}};
  }

  ::testing::AssertionResult Reported(const std::string& err, const char* message) const {
    return IsFailureReport(err, "EInOutError", P().name, message);
  }

  TTempDir work_;
};

INSTANTIATE_TEST_SUITE_P(Programs, Conventions, ::testing::ValuesIn(Listed()), ProgramName);

// --- Normal runs ---

TEST_P(Conventions, ToAFileWhateverEndsTheWait) {
  struct Case {
    const char* name;
    std::string input;
    off_t offset;  // where the wait leaves standard input
  };
  const Case cases[] = {
      {"end of input", "", 0},       {"line feed", "\nnext\n", 1},
      {"CR LF", "\r\nnext\r\n", 2},  {"typed text", "anything typed\nnext", 15},
      {"lone CR then end", "\r", 1}, {"byte 26", "\x1A", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process run(Of(Stream::FileWith(c.input), Stream::OutputFile()));
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(IsOutput(P(), outcome.out));
    // A program that makes no wait leaves standard input to whoever reads next.
    EXPECT_EQ(lseek(run.In().ChildFd(), 0, SEEK_CUR), P().waits ? c.offset : 0);
  }
}

TEST_P(Conventions, StandardInputAtItsEnd) {
  struct Case {
    const char* name;
    Stream (*in)();
  };
  const Case cases[] = {
      {"empty file", [] { return Stream::FileWith(""); }},
      {"pipe whose writer has gone", [] { return Stream::EndedInputPipe(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = RunToEnd(Of(c.in(), Stream::OutputFile()));
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(IsOutput(P(), run.out));
  }
}

TEST_P(Conventions, WaitOnAnOpenPipeEndsOnlyAtALineEnd) {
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
    Process run(Of(Stream::InputPipe(c.input), Stream::OutputFile()));
    if (P().waits && !c.ends) {
      EXPECT_TRUE(run.StillRunning()) << "ended before the line did";
      run.In().EndInput();  // the end of input ends the wait
    }
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(IsOutput(P(), outcome.out));
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_P(Conventions, TerminalAsStandardInputEndsAtEnter) {
  MORVU_NOT_FOR_WINDOWS(
      "Wine's console drops what is typed before it is up; tests/windows/console.sh types after "
      "the program has drawn its output");
  Process run(Of(Stream::Terminal(), Stream::OutputFile()));
  run.In().Write("typed");
  if (P().waits) {
    EXPECT_TRUE(run.StillRunning()) << "ended before Enter";
    run.In().Write("\r");
  }
  Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(IsOutput(P(), outcome.out));
}

// --- Delivery of standard output ---

// Everything is computed before the wait, and a wait may end in Ctrl-C as
// well as in Enter: what is held for a file or a pipe is delivered as it
// begins, and a signal that ends the wait loses none of it.
TEST_P(Conventions, HeldOutputIsDeliveredWhenTheWaitBegins) {
  struct Case {
    const char* name;
    Stream (*out)();
    int signal;
  };
  const Case cases[] = {
      {"file, Ctrl-C", Stream::OutputFile, SIGINT},
      {"file, terminated", Stream::OutputFile, SIGTERM},
      {"file, hung up", Stream::OutputFile, SIGHUP},
      {"pipe, Ctrl-C", Stream::OutputPipe, SIGINT},
      {"pipe, hung up", Stream::OutputPipe, SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Process run(Of(Stream::InputPipe(), c.out()));
    std::string arrived =
        run.Out().ReadUntil([this](const std::string& text) { return bool(IsOutput(P(), text)); });
    EXPECT_TRUE(IsOutput(P(), arrived)) << "not delivered when the wait began";
    if (P().waits) {
      EXPECT_TRUE(run.StillRunning()) << "ended without input";
      run.Signal(c.signal);
    }
    Outcome outcome = run.Finish();
    // Wine turns SIGINT into a console's Ctrl-C event, after which a Windows
    // program ends with status 0.
    bool wine_ctrl_c = ForWindows() && c.signal == SIGINT;
    EXPECT_EQ(outcome.status, P().waits && !wine_ctrl_c ? 128 + c.signal : 0);
    EXPECT_TRUE(IsOutput(P(), outcome.out));
  }
}

TEST_P(Conventions, ToATerminalEverythingShowsBeforeAnyInput) {
  MORVU_NOT_FOR_WINDOWS("Wine redraws a terminal; tests/windows/console.sh checks what it shows");
  Process run(Of(Stream::InputPipe(), Stream::Terminal()));
  std::string shown =
      run.Out().ReadUntil([this](const std::string& text) { return bool(IsOutput(P(), text)); });
  EXPECT_TRUE(IsOutput(P(), shown));
  if (P().waits) {
    EXPECT_TRUE(run.StillRunning()) << "ended without input";
    run.In().Write("\r\n");
  }
  Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, shown) << "more output after the wait";
}

// What cannot be read back is never seen, so it is delivered as to a file:
// the same write calls with the same bytes.
TEST_P(Conventions, DevNullIsWrittenAsAFileIs) {
  if (!kCountsOnlyProgramWrites) GTEST_SKIP() << "the sanitizer runtimes write too";
  MORVU_NOT_FOR_WINDOWS("Wine's calls to its server count as writes too");
  MORVU_NOT_FOR_WEB("Node.js writes to descriptors of its own");
  Outcome file = RunToEnd(Of(Stream::FileWith("\n"), Stream::OutputFile()));
  Outcome null = RunToEnd(Of(Stream::FileWith("\n"), Stream::Device("/dev/null")));
  ASSERT_EQ(file.status, 0);
  ASSERT_EQ(null.status, 0);
  EXPECT_EQ(null.err, "");
  EXPECT_EQ(null.writes, file.writes);
  // The random lists differ from run to run in their length too.
  if (!P().random) {
    EXPECT_EQ(null.written, static_cast<long>(file.out.size()));
  }
}

// --- The command line ---

// What a command line asks of a program.
enum class TAsks : std::uint8_t { Run, Usage, Version };

// A lone --help or --version is answered, on standard output and without the
// closing wait, also by a program whose input file is missing; every other
// command line is ignored, however close it comes.
TEST_P(Conventions, CommandLines) {
  struct Case {
    std::vector<std::string> args;
    TAsks asks;
  };
  const Case cases[] = {
      {{"--help"}, TAsks::Usage},
      {{"--version"}, TAsks::Version},
      {{"--help", "x"}, TAsks::Run},
      {{"--version", "--version"}, TAsks::Run},
      {{"-h"}, TAsks::Run},
      {{"-V"}, TAsks::Run},
      {{"--HELP"}, TAsks::Run},
      {{"--help="}, TAsks::Run},
      {{"--versio"}, TAsks::Run},
      {{"help"}, TAsks::Run},
      {{""}, TAsks::Run},
      {{"x", "y", "z"}, TAsks::Run},
  };
  TTempDir empty;
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& arg : c.args) line += " '" + arg + "'";
    SCOPED_TRACE(line);
    Launch launch = Of(Stream::FileWith("\nnext\n"), Stream::OutputFile());
    launch.args = c.args;
    if (c.asks != TAsks::Run) launch.cwd = empty.Path();
    Process run(std::move(launch));
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    if (c.asks == TAsks::Run) {
      EXPECT_TRUE(IsOutput(P(), outcome.out));
    } else {
      EXPECT_TRUE(IsAnswer(P(), outcome.out, c.asks == TAsks::Version));
    }
    bool waits = c.asks == TAsks::Run && P().waits;
    EXPECT_EQ(lseek(run.In().ChildFd(), 0, SEEK_CUR), waits ? 1 : 0);
  }
}

// An answer is output like any other: one that cannot be written is reported,
// and ends the program with status 1, before any wait (standard input is a
// pipe nobody writes to).
TEST_P(Conventions, AnAnswerThatCannotBeWrittenIsReported) {
  struct Case {
    const char* name;
    Stream (*out)();
    const char* message;
  };
  const Case cases[] = {
      {"reader gone", Stream::ReaderGone, ReaderGoneMessage()},
      {"disk full", [] { return Stream::Device("/dev/full"); }, "Disk full."},
  };
  for (const Case& c : cases) {
    for (const char* option : {"--help", "--version"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + option);
      Launch launch = Of(Stream::InputPipe(), c.out());
      launch.args = {option};
      Outcome run = RunToEnd(std::move(launch));
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Reported(run.err, c.message));
    }
  }
}

// --- Failures: the report on standard error, status 1 ---

// Which stream a set-up breaks, and what a program that uses it then reports.
struct Broken {
  const char* name;
  Stream (*in)();  // null: see BrokenStreams
  Stream (*out)();
  bool input;  // the break is on standard input, not on standard output
  const char* message;
  bool first_element;  // the first element's write fails, and nothing is written after it
  // What a Windows program reports under Wine; null: Wine cannot show it.
  const char* windows_message;
  // Wine takes /dev/full for the null device, so output to it is held and
  // fails only at the end.
  bool held_under_wine = false;
};

const Broken kBroken[] = {
    {"disk full", nullptr, [] { return Stream::Device("/dev/full"); }, false, "Disk full.", true,
     "Disk full.", true},
    {"output closed", nullptr, Stream::Closed, false, "I/O error 105.", false, "I/O error 105."},
    // An output whose kind cannot be told counts as one that cannot be opened.
    // Wine gives a directory on a descriptor no handle at all.
    {"output a directory", nullptr, Stream::Directory, false, "I/O error 105.", false, nullptr},
    // Held output shows a reader that has gone when it is delivered: as the
    // wait begins, or at the end of a program that does not wait.
    {"reader gone, wait ended at a line", [] { return Stream::FileWith("\n"); }, Stream::ReaderGone,
     false, ReaderGoneMessage(), false, ReaderGoneMessage()},
    {"reader gone, wait ended at the end of input", [] { return Stream::FileWith(""); },
     Stream::ReaderGone, false, ReaderGoneMessage(), false, ReaderGoneMessage()},
    {"input closed", Stream::Closed, Stream::OutputFile, true, "I/O error 104.", false,
     "I/O error 104."},
    // Open, and a regular file, but every read of it fails with EBADF; Wine
    // gives such a descriptor a handle that is no handle (ERROR_INVALID_HANDLE).
    {"input write-only", [] { return Stream::WriteOnlyFileWith("\n"); }, Stream::OutputFile, true,
     "I/O error 1009.", false, "I/O error 6."},
    {"input a directory", Stream::Directory, Stream::OutputFile, true, "File access denied.", false,
     "File access denied."},
};

TEST_P(Conventions, BrokenStreams) {
  for (const Broken& c : kBroken) {
    SCOPED_TRACE(c.name);
    if (ForWindows() && c.windows_message == nullptr) continue;
    // Node.js gives a closed standard descriptor /dev/null: 104 and 105 cannot occur.
    if (ForWeb() && (c.in == Stream::Closed || c.out == Stream::Closed)) continue;
    const char* message = ForWindows() ? c.windows_message : c.message;
    bool held = ForWindows() && c.held_under_wine;
    bool fails = c.input ? P().waits : P().writes;
    // A run that fails must not go on to the wait: on an open pipe nobody
    // writes to, it would hang instead of ending.
    Stream in = c.in != nullptr  ? c.in()
                : fails && !held ? Stream::InputPipe()
                                 : Stream::FileWith("\n");
    Outcome run = RunToEnd(Of(std::move(in), c.out()));
    if (!fails) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
      EXPECT_TRUE(IsOutput(P(), run.out));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Reported(run.err, message));
    // Output held before the failure is delivered before the report.
    if (c.input) {
      EXPECT_TRUE(IsOutput(P(), run.out));
    }
    // One write of the first element, then the report's two.
    if (c.first_element && kCountsOnlyProgramWrites && !ForWindows() && !ForWeb()) {
      EXPECT_EQ(run.writes, 3);
    }
  }
}

// Standard output and error on one pipe, as `program <&- 2>&1 | cat` gives.
TEST_P(Conventions, HeldOutputComesBeforeTheReportOnOneDescriptor) {
  // Node.js gives a closed standard descriptor /dev/null; a directory fails the wait too.
  Outcome run = RunToEnd(Of(ForWeb() ? Stream::Directory() : Stream::Closed(), Stream::OutputPipe(),
                            Stream::SameAsOutput()));
  if (!P().waits) {
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsOutput(P(), run.out));
    return;
  }
  EXPECT_EQ(run.status, 1);
  std::size_t report = std::min(run.out.find("Exception "), run.out.size());
  EXPECT_TRUE(IsOutput(P(), run.out.substr(0, report)));
  EXPECT_TRUE(
      Reported(run.out.substr(report), ForWeb() ? "File access denied." : "I/O error 104."));
}

// The output went out as the wait began: a reader that leaves during the
// wait finds nothing held that could still be lost, and the run ends well.
TEST_P(Conventions, ReaderGoneWhileWaitingFindsNothingHeld) {
  Process run(Of(Stream::InputPipe(), Stream::OutputPipe()));
  if (P().waits) {
    EXPECT_TRUE(run.StillRunning());
    EXPECT_TRUE(IsOutput(P(), run.Out().Read())) << "not delivered when the wait began";
    run.Out().StopReading();
    run.In().Write("\n");
  }
  Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

// A file that may grow no further fails the write with EFBIG, which is
// reported, instead of the signal that would end the program unseen; what
// fitted stays written.
TEST_P(Conventions, FileSizeLimitIsReported) {
  MORVU_NOT_FOR_WINDOWS("a file-size limit is POSIX's; its SIGXFSZ ends Wine itself");
  constexpr rlim_t kLimit = 3;
  // Standard error a pipe, which the limit does not touch.
  Launch launch = Of(Stream::FileWith("\n"), Stream::OutputFile(), Stream::OutputPipe());
  launch.before_exec = [] { LimitResource(RLIMIT_FSIZE, kLimit); };
  Outcome run = RunToEnd(std::move(launch));
  if (!P().writes) {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    return;
  }
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, "I/O error 1027."));
  EXPECT_EQ(run.out.size(), kLimit);
  if (!P().random) {
    Outcome normal = RunToEnd(Of(Stream::FileWith("\n"), Stream::OutputFile()));
    EXPECT_EQ(run.out, normal.out.substr(0, kLimit));
  }
}

// A parent may leave a terminal or a pipe it shares non-blocking: the wait
// still waits for its line, and the descriptor's flags stay the parent's.
TEST_P(Conventions, NonBlockingStandardInputStillWaits) {
  struct Case {
    const char* name;
    bool terminal;
  };
  for (const Case& c : {Case{"terminal", true}, Case{"pipe", false}}) {
    // Wine's console drops what is typed before it is up (as at
    // TerminalAsStandardInputEndsAtEnter); a pipe it reads as Linux does.
    if (ForWindows() && c.terminal) continue;
    SCOPED_TRACE(c.name);
    TUniqueFd typing;
    TUniqueFd in;
    if (c.terminal) {
      TTerminal terminal = OpenTerminal();
      typing = std::move(terminal.Leader);
      in = std::move(terminal.Follower);
    } else {
      TPipeEnds pipe = MakePipe();
      typing = std::move(pipe.Write);
      in = std::move(pipe.Read);
    }
    ASSERT_EQ(fcntl(in.Get(), F_SETFL, fcntl(in.Get(), F_GETFL) | O_NONBLOCK), 0);
    Process run(Of(Stream::Use(in.Get()), Stream::OutputFile()));
    if (P().waits) {
      EXPECT_TRUE(run.StillRunning()) << "did not wait";
    }
    ASSERT_EQ(write(typing.Get(), "\n", 1), 1);
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(IsOutput(P(), outcome.out));
    EXPECT_NE(fcntl(in.Get(), F_GETFL) & O_NONBLOCK, 0) << "the flag was taken away";
  }
}

// When the terminal of the wait goes away (its window is closed), nobody is
// left to press Enter: that is the end of the wait's input, and no failure.
TEST_P(Conventions, TerminalThatHangsUpEndsTheWait) {
  MORVU_NOT_FOR_WINDOWS(
      "closing a console's window ends its programs on Windows; what Wine's console reads from a "
      "terminal that hung up (end of input or error 21) has no Windows counterpart");
  Process run(Of(Stream::Terminal(), Stream::OutputFile()));
  if (P().waits) {
    EXPECT_TRUE(run.StillRunning()) << "ended without input";
  }
  run.In().EndInput();  // the leader closes
  Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_TRUE(IsOutput(P(), outcome.out));
}

// The wait and the report keep their buffers in static storage, so a run and
// its report fit a stack on which hardly more than a static C program runs.
// No randomised stack start and no environment, so the room is the same in
// every run.
TEST_P(Conventions, RunAndReportOnASmallStack) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "the sanitizers need a stack of their own";
#else
  MORVU_NATIVE_ONLY("the emulator runs the program on a stack of its own");
  struct Case {
    const char* name;
    Stream (*in)();
    Stream (*out)();
    const char* message;  // null: a normal run
  };
  const Case cases[] = {
      {"normal run", [] { return Stream::FileWith("\n"); }, Stream::OutputFile, nullptr},
      {"input closed", Stream::Closed, Stream::OutputFile, P().waits ? "I/O error 104." : nullptr},
      {"output closed", [] { return Stream::FileWith("\n"); }, Stream::Closed,
       P().writes ? "I/O error 105." : nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch launch = Of(c.in(), c.out());
    launch.before_exec = [] {
      int persona = personality(0xffffffff);
      personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE);
      // A container may forbid it; status 124 tells the test so.
      if ((personality(0xffffffff) & ADDR_NO_RANDOMIZE) == 0) _exit(124);
      clearenv();
      LimitResource(RLIMIT_STACK, 6 << 10);
    };
    Outcome run = RunToEnd(std::move(launch));
    if (run.status == 124) GTEST_SKIP() << "the stack's start cannot be fixed here";
    if (c.message == nullptr) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_TRUE(Reported(run.err, c.message));
    }
  }
#endif
}

TEST_P(Conventions, ReportNamesTheExecutableNotTheNameItWasStartedBy) {
  MORVU_NOT_FOR_WINDOWS("a program started through a symbolic link is Linux's");
  MORVU_NOT_FOR_WEB("the report names the module the script loads, whatever the script's name");
  TTempDir dir;
  std::string alias = dir.File("alias.run");
  ASSERT_EQ(symlink(Path().c_str(), alias.c_str()), 0);
  Launch launch = Of(P().waits ? Stream::Closed() : Stream::InputPipe(),
                     P().waits ? Stream::OutputFile() : Stream::Closed());
  launch.program = alias;
  Outcome run = RunToEnd(std::move(launch));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Reported(run.err, P().waits ? "I/O error 104." : "I/O error 105."));
}

// --- Programs whose list is random ---

class RandomLists : public Conventions {};
INSTANTIATE_TEST_SUITE_P(Programs, RandomLists,
                         ::testing::ValuesIn(Listed([](const Program& p) { return p.random; })),
                         ProgramName);

TEST_P(RandomLists, RunsAtDifferentMomentsPrintDifferentLists) {
  Outcome a = RunToEnd(Of(Stream::FileWith(""), Stream::OutputFile()));
  Outcome b = RunToEnd(Of(Stream::FileWith(""), Stream::OutputFile()));
  ASSERT_TRUE(IsOutput(P(), a.out));
  ASSERT_TRUE(IsOutput(P(), b.out));
  EXPECT_NE(a.out.substr(0, a.out.find("\r\n")), b.out.substr(0, b.out.find("\r\n")));
}

// --- Programs that build a list on the heap ---

class ListBuilders : public Conventions {
 protected:
  Outcome RunWithAddressSpace(rlim_t limit) const {
    Launch launch = Of(Stream::FileWith(""), Stream::OutputFile());
    launch.before_exec = [limit] { LimitResource(RLIMIT_AS, limit); };
    return RunToEnd(std::move(launch));
  }
};
INSTANTIATE_TEST_SUITE_P(Programs, ListBuilders, ::testing::ValuesIn(Listed([](const Program& p) {
                           return !p.builds_list.empty();
                         })),
                         ProgramName);

TEST_P(ListBuilders, ExhaustedHeapWhileBuildingTheList) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than any limit allows";
#else
  MORVU_NATIVE_ONLY("the emulator needs address space of its own");
  // The largest address-space limit the run does not survive must be met by
  // the node heap, before anything is written. Far lower, the program cannot
  // even start, which is no report of ours.
  rlim_t survives = rlim_t{64} << 20;
  rlim_t fails = rlim_t{64} << 10;
  ASSERT_EQ(RunWithAddressSpace(survives).status, 0);
  while (survives - fails > 4096) {
    rlim_t middle = fails + (survives - fails) / 2;
    (RunWithAddressSpace(middle).status == 0 ? survives : fails) = middle;
  }
  SCOPED_TRACE(fails);
  Outcome run = RunWithAddressSpace(fails);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsFailureReport(run.err, "EOutOfMemory", P().name, "Out of memory."));
  EXPECT_EQ(run.out, "");
#endif
}

// --- Where a report's address leads ---

// A run of `program` in a directory that `prepare` fills, with the streams given.
struct SiteRun {
  std::string_view program;
  void (*prepare)(const TTempDir&);
  Stream (*in)();
  Stream (*out)();
};

// The address space limited to `address_space`, unless that is 0.
Outcome RunAt(const SiteRun& site, rlim_t address_space = 0) {
  TTempDir work;
  site.prepare(work);
  Launch launch{std::string(site.program), work.Path(), site.in(), site.out(),
                Stream::OutputFile(),      {}};
  if (address_space != 0 && ForWeb()) {
    // Node.js reserves more address space than any limit leaves; V8 caps the
    // module's memory, in pages of 64 KiB, instead.
    launch.emulator_options = {"--wasm-max-mem-pages=" + std::to_string(address_space >> 16)};
  } else if (address_space != 0) {
    launch.before_exec = [address_space] { LimitResource(RLIMIT_AS, address_space); };
  }
  return RunToEnd(std::move(launch));
}

// The largest address-space limit a run does not survive.
rlim_t HighestFailingLimit(const SiteRun& site) {
  rlim_t survives = rlim_t{256} << 20;
  rlim_t fails = rlim_t{64} << 10;
  EXPECT_EQ(RunAt(site, survives).status, 0) << "needs more than " << survives;
  while (survives - fails > 4096) {
    rlim_t middle = fails + (survives - fails) / 2;
    (RunAt(site, middle).status == 0 ? survives : fails) = middle;
  }
  return fails;
}

enum class THeap : std::uint8_t {
  Whole,
  // Exhausted at the last allocation the run needs.
  ExhaustedLast,
  // Exhausted 20 MiB before that: for morvu_3 on a million negative numbers,
  // in the load, which needs 16 MiB of nodes, where the insertion needs 16 more.
  ExhaustedEarlier,
};

struct FailureSite {
  const char* name;
  SiteRun run;
  THeap heap;
  const char* function;   // among the frames of the failing statement
  const char* file;       // relative to the source tree
  const char* statement;  // text on the failing statement's line, and on no other
};

void NoInputFile(const TTempDir&) {}
void MissingLine(const TTempDir& dir) {
  WriteFile(dir.File("morvu_3_inp.txt"), "3 -1 0 -7");
}
void UnreadableInput(const TTempDir& dir) {
  // The process's own memory opens, but its unmapped first page fails to read.
  ASSERT_EQ(symlink("/proc/self/mem", dir.File("morvu_3_inp.txt").c_str()), 0);
}
void TokenInTheBlock(const TTempDir& dir) {
  WriteFile(dir.File("morvu_3_inp.txt"), "5 12.5\n");
}
void TokenAtTheEnd(const TTempDir& dir) {
  WriteFile(dir.File("morvu_3_inp.txt"), "1 -");
}
void MillionNegatives(const TTempDir& dir) {
  std::string many;
  for (int i = 0; i < 1'000'000; ++i) many += "-1\n";
  WriteFile(dir.File("morvu_3_inp.txt"), many);
}

Stream InputAtItsEnd() {
  return Stream::FileWith("");
}
Stream SilentInput() {
  return Stream::InputPipe();
}
Stream FullDevice() {
  return Stream::Device("/dev/full");
}

// Every kind of statement that can fail, in the program that makes it. The
// report's address is the point just after the failed statement; one byte
// before it names the statement itself, down to its line.
const FailureSite kFailureSites[] = {
    {"open",
     {"morvu_3", NoInputFile, SilentInput, Stream::OutputFile},
     THeap::Whole,
     "morvu::i32::LoadFromFile",
     "morvu_3/load_from_file.cpp",
     "TFile file = OpenInput();"},
    {"read",
     {"morvu_3", UnreadableInput, SilentInput, Stream::OutputFile},
     THeap::Whole,
     "morvu::i32::LoadFromFile",
     "morvu_3/load_from_file.cpp",
     "ReadInput(file)"},
    {"invalid token in a block",
     {"morvu_3", TokenInTheBlock, SilentInput, Stream::OutputFile},
     THeap::Whole,
     "morvu::i32::LoadFromFile",
     "morvu_3/load_from_file.cpp",
     "FeedLoad(loader, ReadInput(file))"},
    {"invalid token at the end",
     {"morvu_3", TokenAtTheEnd, SilentInput, Stream::OutputFile},
     THeap::Whole,
     "morvu::i32::LoadFromFile",
     "morvu_3/load_from_file.cpp",
     "FeedLoad(loader, ReadInput(file))"},
    {"print, morvu_9",
     {"morvu_9", NoInputFile, SilentInput, FullDevice},
     THeap::Whole,
     "morvu::i8::PrintList",
     "list/list_core.cpp",
     "WriteElement(node->Value)"},
    {"print, morvu_10",
     {"morvu_10", NoInputFile, SilentInput, FullDevice},
     THeap::Whole,
     "morvu::i8::PrintList",
     "list/list_core.cpp",
     "WriteElement(node->Value)"},
    {"print, morvu_3",
     {"morvu_3", MissingLine, SilentInput, FullDevice},
     THeap::Whole,
     "morvu::i32::PrintValues",
     "list/runtime/std_output.h",
     "WriteElement(node->Value)"},
    {"print, morvu_5",
     {"morvu_5", NoInputFile, SilentInput, FullDevice},
     THeap::Whole,
     "Main",
     "morvu_5/main.cpp",
     "morvu::WriteOut("},
    {"wait, morvu_9",
     {"morvu_9", NoInputFile, Stream::Closed, Stream::OutputFile},
     THeap::Whole,
     "Main",
     "morvu_9/main.cpp",
     "morvu::WaitForLine();"},
    {"wait, morvu_3",
     {"morvu_3", MissingLine, Stream::Closed, Stream::OutputFile},
     THeap::Whole,
     "Main",
     "morvu_3/main.cpp",
     "morvu::WaitForLine();"},
    {"wait, morvu_10",
     {"morvu_10", NoInputFile, Stream::Closed, Stream::OutputFile},
     THeap::Whole,
     "Main",
     "morvu_10/main.cpp",
     "morvu::WaitForLine();"},
    {"wait, morvu_7",
     {"morvu_7", NoInputFile, Stream::Closed, Stream::OutputFile},
     THeap::Whole,
     "Main",
     "morvu_7/main.cpp",
     "morvu::WaitForLine();"},
    // The wait begins with the delivery of the held output.
    {"delivery as the wait begins, morvu_9",
     {"morvu_9", NoInputFile, InputAtItsEnd, Stream::ReaderGone},
     THeap::Whole,
     "Main",
     "morvu_9/main.cpp",
     "morvu::WaitForLine();"},
    {"delivery as the wait begins, morvu_3",
     {"morvu_3", MissingLine, InputAtItsEnd, Stream::ReaderGone},
     THeap::Whole,
     "Main",
     "morvu_3/main.cpp",
     "morvu::WaitForLine();"},
    {"delivery at the end",
     {"morvu_5", NoInputFile, InputAtItsEnd, Stream::ReaderGone},
     THeap::Whole,
     "morvu::RunProgram",
     "list/runtime/program.cpp",
     "CloseStandardOutput();"},
    {"out of memory in the random list, morvu_9",
     {"morvu_9", NoInputFile, InputAtItsEnd, Stream::OutputFile},
     THeap::ExhaustedLast,
     "morvu::i8::FillRandom",
     "list/list_core.cpp",
     "Header = NewNode<TNode>();"},
    {"out of memory in the random list, morvu_10",
     {"morvu_10", NoInputFile, InputAtItsEnd, Stream::OutputFile},
     THeap::ExhaustedLast,
     "morvu::i8::FillRandom",
     "list/list_core.cpp",
     "Header = NewNode<TNode>();"},
    {"out of memory in the load",
     {"morvu_3", MillionNegatives, InputAtItsEnd, Stream::OutputFile},
     THeap::ExhaustedEarlier,
     "morvu::i32::FeedLoad",
     "morvu_3/loader_reference.h",
     "PNode node = NewNode<TNode>();"},
    {"out of memory in the insertion",
     {"morvu_3", MillionNegatives, InputAtItsEnd, Stream::OutputFile},
     THeap::ExhaustedLast,
     "morvu::i32::InsertAbsAfterNegatives",
     "morvu_3/insert_abs_after_negatives.cpp",
     "PNode inserted = NewNode<TNode>();"},
};

TEST(ReportAddress, NamesTheFailingStatement) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "addresses are checked in the release build";
#endif
  if (!HaveAddr2line()) GTEST_SKIP() << "no addr2line";
  for (const FailureSite& site : kFailureSites) {
    SCOPED_TRACE(site.name);
    if (std::none_of(Programs().begin(), Programs().end(),
                     [&site](const Program& p) { return p.name == site.run.program; })) {
      continue;
    }
    // Wine takes /dev/full for the null device, whose output is held.
    if (ForWindows() && site.run.out == FullDevice) continue;
    std::string line = SourceLineOf(site.file, site.statement);
    ASSERT_NE(line, "") << "no one line in " << site.file << " holds " << site.statement;
    rlim_t limit = 0;
    if (site.heap != THeap::Whole) {
      // qemu and Wine need address space of their own.
      if (UnderEmulator() && !ForWeb()) continue;
      limit = HighestFailingLimit(site.run);
      // Well into the load: a wasm32 node takes half the room, and the
      // module's memory holds its 5 MiB stack besides.
      if (site.heap == THeap::ExhaustedEarlier) limit -= (ForWeb() ? rlim_t{12} : rlim_t{20}) << 20;
    }
    SiteRun at = site.run;
    // Node.js gives a closed standard descriptor /dev/null; a directory
    // fails the same statement.
    if (ForWeb() && at.in == Stream::Closed) at.in = Stream::Directory;
    Outcome run = RunAt(at, limit);
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(ResolvesTo(ProgramPath(site.run.program), run.err, site.function, line));
  }
}

// The answers' statements are checked statements too.
TEST(ReportAddress, NamesTheAnswersFailingStatement) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "addresses are checked in the release build";
#endif
  if (!HaveAddr2line()) GTEST_SKIP() << "no addr2line";
  // Wine takes /dev/full for the null device, whose output is held.
  MORVU_NOT_FOR_WINDOWS("no device that fails each write");
  std::string line = SourceLineOf("list/runtime/program.cpp", "WriteOut(\"Usage: \");");
  ASSERT_NE(line, "");
  const std::string& program = Programs().front().name;
  Launch launch{program, "", SilentInput(), FullDevice(), Stream::OutputFile(), {}};
  launch.args = {"--help"};
  Outcome run = RunToEnd(std::move(launch));
  ASSERT_EQ(run.status, 1) << run.err;
  EXPECT_TRUE(ResolvesTo(ProgramPath(program), run.err, "WriteUsage", line));
}

// --- The module the report names ---

// A copy of a built program under another name, in a directory of its own.
std::string CopyProgram(std::string_view program, const TTempDir& dir, const std::string& name) {
  std::string copy = dir.File(name);
  std::filesystem::copy_file(ProgramPath(program), copy);
  return copy;
}

// morvu_3 as `name`, held in its load by an input file that is a FIFO with no
// writer yet; `meanwhile` runs as it waits there, then the file gives a token
// that is no number and the program reports it.
Outcome ReportAfter(const std::string& name,
                    const std::function<void(const std::string&)>& meanwhile) {
  TTempDir dir;
  std::string copy = CopyProgram("morvu_3", dir, name);
  std::string fifo = dir.File("morvu_3_inp.txt");
  EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Process run(
      {copy, dir.Path(), Stream::FileWith(""), Stream::OutputFile(), Stream::OutputFile(), {}});
  EXPECT_TRUE(Executes(run, name));
  meanwhile(copy);
  {
    TUniqueFd writer = OpenFile(fifo, O_WRONLY);  // waits for the program to open it
    EXPECT_EQ(write(writer.Get(), "x", 1), 1);
  }
  return run.Finish();
}

TEST(ModuleName, IsTheFilesOwnNameWhenItIsRemovedWhileRunning) {
  MORVU_NATIVE_ONLY("the emulator tells the program's name in its own way");
  struct Case {
    const char* name;
    std::string file;
    bool removed;
  };
  // A package upgrade replaces the file while the program waits; a file may
  // also really be named like a removed one.
  const Case cases[] = {
      {"removed", "m3copy", true},
      {"named like a removed file", "m3copy (deleted)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome run = ReportAfter(c.file, [&c](const std::string& copy) {
      if (c.removed) {
        EXPECT_EQ(unlink(copy.c_str()), 0);
      }
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", c.file, "Invalid numeric input."));
  }
}

// Directories nested deeper than PATH_MAX: neither the kernel's link to the
// executable nor a resolved path can be had there, yet the started-by path
// "./deepname" is short and no link.
class DeepDirectory {
 public:
  static constexpr int kDepth = 45;
  DeepDirectory() {
    TUniqueFd at = OpenFile(root_.Path(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < kDepth; ++i) {
      if (mkdirat(at.Get(), kLevel.c_str(), 0700) != 0) throw std::runtime_error("mkdirat");
      at = TUniqueFd(openat(at.Get(), kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    deepest_ = std::move(at);
  }
  ~DeepDirectory() {
    TUniqueFd root(open(root_.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() >= 0) Remove(root.Get(), 0);
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  void Put(const std::string& from, const std::string& name) const {
    std::string bytes = ReadFile(from);
    TUniqueFd to(openat(deepest_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0755));
    ASSERT_GE(to.Get(), 0);
    ASSERT_EQ(write(to.Get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // For Launch::before_exec: into the deepest directory, one level at a time.
  std::function<void()> Enter() const {
    std::string root = root_.Path();
    return [root] {
      if (chdir(root.c_str()) != 0) _exit(125);
      for (int i = 0; i < kDepth; ++i) {
        if (chdir(kLevel.c_str()) != 0) _exit(125);
      }
    };
  }

 private:
  inline static const std::string kLevel = std::string(100, 'd');
  static void Remove(int at, int depth) {
    if (depth < kDepth) {
      int inner = openat(at, kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (inner >= 0) {
        Remove(inner, depth + 1);
        close(inner);
      }
      unlinkat(at, kLevel.c_str(), AT_REMOVEDIR);
      return;
    }
    unlinkat(at, "deepname", 0);
  }
  TTempDir root_;
  TUniqueFd deepest_;
};

TEST(ModuleName, IsTheFilesOwnNameInADirectoryDeeperThanPathMax) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "the sanitizer runtime warns there that it cannot read the executable's name";
#endif
  MORVU_NATIVE_ONLY("the emulator tells the program's name in its own way");
  DeepDirectory deep;
  deep.Put(ProgramPath("morvu_5"), "deepname");
  Launch launch{"./deepname", "", Stream::InputPipe(), Stream::Closed(), Stream::OutputFile(), {}};
  launch.before_exec = deep.Enter();
  Outcome run = RunToEnd(std::move(launch));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", "deepname", "I/O error 105."));
}

// A file name may hold line breaks: each control byte of it is shown as one
// visible character, so the report stays its two lines and the empty one.
// Letters outside ASCII are no control bytes and stay as they are; on Windows
// the report to a file, with no console, is in the OEM code page, 437 for
// Wine's default locale, where "\xc3\xa9" is byte 0x82.
TEST(ModuleName, ControlBytesInTheNameCannotAddLinesToTheReport) {
  struct Case {
    std::string file;
    std::string shown;
    // A Windows file name holds no control byte but 127; nullptr: not there.
    const char* shown_on_windows;
  };
  const Case cases[] = {
      {"evil\r\nException EFake in module x at 00000000.\r\nname",
       "evil??Exception EFake in module x at 00000000.??name", nullptr},
      {"tab\tbell\aunit\x1f"
       "del\x7f"
       "end",
       "tab?bell?unit?del?end", nullptr},
      {"del\x7f"
       "end",
       "del?end", "del?end"},
      {"caf\xc3\xa9 \xc3\xa0 la carte", "caf\xc3\xa9 \xc3\xa0 la carte", "caf\x82 \x85 la carte"},
  };
  MORVU_NOT_FOR_WEB("the report names the module the script loads, whatever the script's name");
  for (const Case& c : cases) {
    if (ForWindows() && c.shown_on_windows == nullptr) continue;
    SCOPED_TRACE(c.shown);
    TTempDir dir;
    // Wine starts a Windows program only by a name that ends in .exe.
    std::string extension = ForWindows() ? ".exe" : "";
    std::string copy = CopyProgram("morvu_5", dir, c.file + extension);
    Outcome run = RunToEnd(
        {copy, dir.Path(), Stream::InputPipe(), Stream::Closed(), Stream::OutputFile(), {}});
    EXPECT_EQ(run.status, 1);
    std::string shown = ForWindows() ? c.shown_on_windows : c.shown;
    EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", shown + extension, "I/O error 105."));
  }
}

// The short name Wine gives `path`'s file, as winepath tells it.
std::string ShortAlias(const std::string& path) {
  std::string command = "winepath -s '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  char line[4096] = {};
  bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string alias = read ? line : "";
  while (!alias.empty() && alias.back() == '\n') alias.pop_back();
  return alias.substr(alias.rfind('/') + 1);
}

// Windows finds a program by its name in any case, by its short alias and
// through a link; the report names the file itself all the same.
TEST(ModuleName, IsTheFilesOwnNameHoweverWindowsIsToldIt) {
  if (!ForWindows()) GTEST_SKIP() << "Windows' spellings of a name";
  TTempDir dir;
  CopyProgram("morvu_3", dir, "morvu_3.exe");
  CopyProgram("morvu_3", dir, "with spaces.exe");
  ASSERT_EQ(symlink("morvu_3.exe", dir.File("link_name.exe").c_str()), 0);
  struct Case {
    std::string started_as;
    const char* file;
  };
  const Case cases[] = {
      {"MORVU_3.EXE", "morvu_3.exe"},
      {ShortAlias(dir.File("with spaces.exe")), "with spaces.exe"},
      {"link_name.exe", "morvu_3.exe"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.started_as);
    ASSERT_NE(c.started_as, "");
    // Every standard handle is given: the launcher of a missing one would start
    // the program by a name of its own making.
    Outcome run = RunToEnd({dir.File(c.started_as),
                            dir.Path(),
                            Stream::FileWith(""),
                            Stream::OutputFile(),
                            Stream::OutputFile(),
                            {}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", c.file, "File not found."));
  }
}

// A path longer than Windows' old limit of 260 characters, yet short enough
// for Linux to start the program by it.
TEST(ModuleName, IsTheFilesOwnNameInAFolderDeeperThan260Characters) {
  MORVU_NOT_FOR_WEB("the report names the module the script loads, whatever the script's name");
  TTempDir dir;
  std::string folder = dir.Path();
  for (int level = 0; level < 3; ++level) {
    folder += "/" + std::string(100, 'd');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  }
  std::string extension = ForWindows() ? ".exe" : "";
  std::string copy = folder + "/deepname" + extension;
  std::filesystem::copy_file(ProgramPath("morvu_3"), copy);
  ASSERT_GT(copy.size(), 260U);
  // Every standard handle is given: the launcher of a missing one cannot
  // start a program by a path this long.
  Outcome run = RunToEnd(
      {copy, dir.Path(), Stream::FileWith(""), Stream::OutputFile(), Stream::OutputFile(), {}});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", "deepname" + extension, "File not found."));
}

// --- The programs run one after another on one standard input ---

std::string OneLineEach(const std::vector<const Program*>& programs) {
  std::string lines;
  for (const Program* program : programs) {
    if (program->waits) lines += std::string(program->name) + "\n";
  }
  return lines;
}

TEST(ChainedRuns, EachWaitTakesItsOwnLineFromAFile) {
  std::vector<const Program*> programs = Listed();
  Stream in = Stream::FileWith(OneLineEach(programs) + "rest\n");
  off_t offset = 0;
  for (const Program* program : programs) {
    SCOPED_TRACE(program->name);
    TTempDir work;
    if (program->reads_file) WriteFile(work.File("morvu_3_inp.txt"), kInputFile);
    Outcome run = RunToEnd({std::string(program->name),
                            work.Path(),
                            Stream::Use(in.ChildFd()),
                            Stream::OutputFile(),
                            Stream::OutputFile(),
                            {}});
    if (program->waits) offset += static_cast<off_t>(program->name.size() + 1);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lseek(in.ChildFd(), 0, SEEK_CUR), offset);
    EXPECT_TRUE(IsOutput(*program, run.out));
  }
}

TEST(ChainedRuns, EachWaitTakesItsOwnLineFromAPipe) {
  std::vector<const Program*> programs = Listed();
  TPipeEnds in = MakePipe();
  std::string lines = OneLineEach(programs);
  ASSERT_EQ(write(in.Write.Get(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  for (const Program* program : programs) {
    SCOPED_TRACE(program->name);
    TTempDir work;
    if (program->reads_file) WriteFile(work.File("morvu_3_inp.txt"), kInputFile);
    // The writer stays open: a program that took more than its line would
    // leave a later one waiting for ever.
    Outcome run = RunToEnd({std::string(program->name),
                            work.Path(),
                            Stream::Use(in.Read.Get()),
                            Stream::OutputFile(),
                            Stream::OutputFile(),
                            {}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsOutput(*program, run.out));
  }
  ASSERT_EQ(write(in.Write.Get(), "rest\n", 5), 5);
  EXPECT_EQ(ReadAvailable(in.Read.Get(), 0), "rest\n");
}

}  // namespace
}  // namespace morvu::test
// NOLINTEND(readability-identifier-naming)
