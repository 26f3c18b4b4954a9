// The conventions every program shares, run on each program of the build's
// program list as a real process on files, pipes, terminals, devices and
// closed descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/process.h"

namespace morvu::test {
namespace {

// --- What each program does ---

// The input file of the programs that read one, and what a normal run of
// such a program writes for it.
constexpr std::string_view kInputFile = "3 -1 0 -7";
constexpr std::string_view kInputFileOutput = "3 -1 1 0 -7 7 ";

// The functions a failure report names, which the table of the programs does
// not hold: of the first output statement, and of the statement that takes
// the list's nodes from the heap (null: the program has none such).
struct ReportFunctions {
  std::string_view name;
  const char* first_write;
  const char* builds_list;
};
const ReportFunctions kReportFunctions[] = {
    {"morvu_9", "morvu::i8::PrintList", "morvu::i8::FillRandom"},
    {"morvu_3", "morvu::i32::PrintValues", nullptr},
    {"morvu_10", "morvu::i8::PrintList", "morvu::i8::FillRandom"},
    {"morvu_7", nullptr, nullptr},
    {"morvu_5", "Main", nullptr},
};

// A row of the build's table of the programs, and the functions of its reports.
struct Program {
  std::string name;
  bool waits = false;       // makes the closing wait
  bool writes = false;      // writes to standard output
  bool random = false;      // draws a fresh list at every run
  bool reads_file = false;  // morvu_3_inp.txt in its working directory
  const char* first_write = nullptr;
  const char* builds_list = nullptr;
  bool described = false;  // kReportFunctions has its row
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
      std::string waits, output, list, input;
      Program row;
      fields >> row.name >> waits >> output >> list >> input;
      row.waits = waits == "waits";
      row.writes = output != "nothing";
      row.random = list == "random";
      row.reads_file = input == "reads-file";
      for (const ReportFunctions& functions : kReportFunctions) {
        if (functions.name != row.name) continue;
        row.first_write = functions.first_write;
        row.builds_list = functions.builds_list;
        row.described = true;
      }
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

// `out` is what a normal run of `program` writes, by the output checker every
// harness calls; with the input file above, exactly its output.
::testing::AssertionResult IsOutput(const Program& program, const std::string& out) {
  TTempDir dir;
  WriteFile(dir.File("out"), out);
  std::string command = std::string(MORVU_PYTHON) + " '" + MORVU_OUTPUT_CHECKER + "' '" +
                        MORVU_PROGRAM_TABLE + "' " + program.name + " '" + dir.File("out") + "'";
  if (program.reads_file) {
    WriteFile(dir.File("expected"), kInputFileOutput);
    command += " --same-as '" + dir.File("expected") + "'";
  }
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
  std::string said;
  char block[512];
  while (std::size_t n = std::fread(block, 1, sizeof block, pipe)) said.append(block, n);
  if (pclose(pipe) != 0) return ::testing::AssertionFailure() << said;
  return ::testing::AssertionSuccess();
}

TEST(ProgramTable, DescribesEveryListedProgram) {
  ASSERT_FALSE(Programs().empty()) << MORVU_PROGRAM_TABLE;
  for (const Program& program : Programs()) {
    EXPECT_TRUE(program.described) << "add " << program.name << " to kReportFunctions";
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

TEST_P(Conventions, ToAPipeNothingArrivesBeforeTheWaitEnds) {
  Process run(Of(Stream::InputPipe(), Stream::OutputPipe()));
  if (P().waits) {
    EXPECT_EQ(run.Out().Read(), "") << "output arrived during the wait";
    run.In().Write("\n");
  }
  Outcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(IsOutput(P(), outcome.out));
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
    // Output held until the end shows a reader that has gone only then.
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
    if (c.first_element && kCountsOnlyProgramWrites && !ForWindows()) {
      EXPECT_EQ(run.writes, 3);
    }
  }
}

// Standard output and error on one pipe, as `program <&- 2>&1 | cat` gives.
TEST_P(Conventions, HeldOutputComesBeforeTheReportOnOneDescriptor) {
  Outcome run = RunToEnd(Of(Stream::Closed(), Stream::OutputPipe(), Stream::SameAsOutput()));
  if (!P().waits) {
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsOutput(P(), run.out));
    return;
  }
  EXPECT_EQ(run.status, 1);
  std::size_t report = std::min(run.out.find("Exception "), run.out.size());
  EXPECT_TRUE(IsOutput(P(), run.out.substr(0, report)));
  EXPECT_TRUE(Reported(run.out.substr(report), "I/O error 104."));
}

TEST_P(Conventions, ReaderGoneWhileWaiting) {
  Process run(Of(Stream::InputPipe(), Stream::OutputPipe()));
  if (P().waits) {
    EXPECT_TRUE(run.StillRunning());
    run.Out().StopReading();
    run.In().Write("\n");
  }
  Outcome outcome = run.Finish();
  if (P().waits && P().writes) {
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(Reported(outcome.err, ReaderGoneMessage()));
  } else {
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
  }
}

TEST_P(Conventions, ReportNamesTheExecutableNotTheNameItWasStartedBy) {
  MORVU_NOT_FOR_WINDOWS("a program started through a symbolic link is Linux's");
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

// The address in a report names the failing statement's function.
TEST_P(Conventions, ReportAddressResolvesToTheFailingFunction) {
#ifdef MORVU_SANITIZED
  GTEST_SKIP() << "addresses are checked in the release build";
#else
  if (!HaveAddr2line()) GTEST_SKIP() << "no addr2line";
  struct Case {
    const char* name;
    Stream (*in)();
    Stream (*out)();
    const char* function;  // null: the program does not fail so
  };
  const Case cases[] = {
      {"first write", [] { return Stream::InputPipe(); },
       [] { return Stream::Device("/dev/full"); }, P().first_write},
      {"closing wait", Stream::Closed, Stream::OutputFile, P().waits ? "Main" : nullptr},
      // The end delivery needs the wait to pass: input at its end.
      {"delivery at the end", [] { return Stream::FileWith(""); }, Stream::ReaderGone,
       P().writes ? "morvu::RunProgram" : nullptr},
  };
  for (const Case& c : cases) {
    if (c.function == nullptr) continue;
    // Wine takes /dev/full for the null device, whose output is held.
    if (ForWindows() && std::string_view(c.name) == "first write") continue;
    SCOPED_TRACE(c.name);
    Outcome run = RunToEnd(Of(c.in(), c.out()));
    ASSERT_EQ(run.status, 1);
    EXPECT_TRUE(ResolvesTo(Path(), run.err, c.function));
  }
#endif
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
                           return p.builds_list != nullptr;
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
  if (HaveAddr2line()) {
    EXPECT_TRUE(ResolvesTo(Path(), run.err, P().builds_list));
  }
#endif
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
