// The conventions every program shares, run on each program of the build's
// program list as a real process on files, pipes, terminals, devices and
// closed descriptors.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/process.h"

namespace morvu::test {
namespace {

// --- What each program does ---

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

// Exactly two CR LF lines: 20 values in -50..50, then `filter` of them.
::testing::AssertionResult IsTwoLines(const std::string& out,
                                      std::vector<int> (*filter)(const std::vector<int>&)) {
  std::size_t first_end = out.find("\r\n");
  if (first_end == std::string::npos) {
    return ::testing::AssertionFailure() << "no line: " << ::testing::PrintToString(out);
  }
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
  if (*second != filter(*first)) {
    return ::testing::AssertionFailure()
           << "second line is not the filter of the first: " << ::testing::PrintToString(out);
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsExactly(const std::string& out, std::string_view expected) {
  if (out == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(out) << " instead of "
                                       << ::testing::PrintToString(std::string(expected));
}

struct Program {
  std::string_view name;
  bool waits;                   // makes the closing wait
  bool writes;                  // writes to standard output
  bool random;                  // draws a fresh list at every run
  std::string_view input_file;  // morvu_3_inp.txt in its working directory, when it reads one
  ::testing::AssertionResult (*is_output)(const std::string&);  // of a normal run
  const char* first_write;  // the function of its first output statement
  const char* builds_list;  // the function that takes the nodes from the heap, if any
};

void PrintTo(const Program* program, std::ostream* os) {
  *os << program->name;
}

const Program kPrograms[] = {
    {.name = "morvu_9",
     .waits = true,
     .writes = true,
     .random = true,
     .input_file = "",
     .is_output = [](const std::string& out) { return IsTwoLines(out, InRange); },
     .first_write = "morvu::i8::PrintList",
     .builds_list = "morvu::i8::FillRandom"},
    {.name = "morvu_3",
     .waits = true,
     .writes = true,
     .random = false,
     .input_file = "3 -1 0 -7",
     .is_output = [](const std::string& out) { return IsExactly(out, "3 -1 1 0 -7 7 "); },
     .first_write = "morvu::i32::PrintValues",
     .builds_list = nullptr},
    {.name = "morvu_10",
     .waits = true,
     .writes = true,
     .random = true,
     .input_file = "",
     .is_output = [](const std::string& out) { return IsTwoLines(out, WithoutLastNegative); },
     .first_write = "morvu::i8::PrintList",
     .builds_list = "morvu::i8::FillRandom"},
    {.name = "morvu_7",
     .waits = true,
     .writes = false,
     .random = false,
     .input_file = "",
     .is_output = [](const std::string& out) { return IsExactly(out, ""); },
     .first_write = nullptr,
     .builds_list = nullptr},
    {.name = "morvu_5",
     .waits = false,
     .writes = true,
     .random = false,
     .input_file = "",
     .is_output = [](const std::string& out) { return IsExactly(out, "TRUE\r\n"); },
     .first_write = "Main",
     .builds_list = nullptr},
};

std::vector<std::string_view> ListedNames() {
  std::vector<std::string_view> names;
  std::string_view list = MORVU_PROGRAMS;
  while (!list.empty()) {
    std::size_t end = std::min(list.find(','), list.size());
    if (end > 0) names.push_back(list.substr(0, end));
    list.remove_prefix(std::min(end + 1, list.size()));
  }
  return names;
}

const Program* Describe(std::string_view name) {
  for (const Program& program : kPrograms) {
    if (program.name == name) return &program;
  }
  return nullptr;
}

// The programs of the build's list, in its order, that the table describes.
std::vector<const Program*> Listed(bool (*keep)(const Program&) = nullptr) {
  std::vector<const Program*> programs;
  for (std::string_view name : ListedNames()) {
    const Program* program = Describe(name);
    if (program != nullptr && (keep == nullptr || keep(*program))) programs.push_back(program);
  }
  return programs;
}

std::string ProgramName(const ::testing::TestParamInfo<const Program*>& info) {
  return std::string(info.param->name);
}

TEST(ProgramTable, DescribesEveryListedProgram) {
  for (std::string_view name : ListedNames()) {
    EXPECT_NE(Describe(name), nullptr) << "add " << name << " to kPrograms";
  }
}

// --- The shared suite ---

class Conventions : public ::testing::TestWithParam<const Program*> {
 protected:
  void SetUp() override {
    if (!P().input_file.empty()) WriteFile(work_.File("morvu_3_inp.txt"), P().input_file);
  }
  const Program& P() const { return *GetParam(); }
  std::string Path() const { return ProgramPath(P().name); }

  // A run in the directory that holds the program's input file.
  Launch Of(Stream in, Stream out, Stream err = Stream::OutputFile()) const {
    return {std::string(P().name), work_.Path(), std::move(in), std::move(out), std::move(err), {}};
  }

  ::testing::AssertionResult Reported(const std::string& err, const char* message) const {
    return IsFailureReport(err, "EInOutError", P().name, message);
  }

  TempDir work_;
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
    EXPECT_TRUE(P().is_output(outcome.out));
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
    EXPECT_TRUE(P().is_output(run.out));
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
    EXPECT_TRUE(P().is_output(outcome.out));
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
  EXPECT_TRUE(P().is_output(outcome.out));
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
  EXPECT_TRUE(P().is_output(outcome.out));
}

TEST_P(Conventions, ToATerminalEverythingShowsBeforeAnyInput) {
  MORVU_NOT_FOR_WINDOWS("Wine redraws a terminal; tests/windows/console.sh checks what it shows");
  Process run(Of(Stream::InputPipe(), Stream::Terminal()));
  std::string shown =
      run.Out().ReadUntil([this](const std::string& text) { return bool(P().is_output(text)); });
  EXPECT_TRUE(P().is_output(shown));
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
      EXPECT_TRUE(P().is_output(run.out));
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(Reported(run.err, message));
    // Output held before the failure is delivered before the report.
    if (c.input) {
      EXPECT_TRUE(P().is_output(run.out));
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
    EXPECT_TRUE(P().is_output(run.out));
    return;
  }
  EXPECT_EQ(run.status, 1);
  std::size_t report = std::min(run.out.find("Exception "), run.out.size());
  EXPECT_TRUE(P().is_output(run.out.substr(0, report)));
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
  TempDir dir;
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
  ASSERT_TRUE(P().is_output(a.out));
  ASSERT_TRUE(P().is_output(b.out));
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
    TempDir work;
    if (!program->input_file.empty()) WriteFile(work.File("morvu_3_inp.txt"), program->input_file);
    Outcome run = RunToEnd({std::string(program->name),
                            work.Path(),
                            Stream::Use(in.ChildFd()),
                            Stream::OutputFile(),
                            Stream::OutputFile(),
                            {}});
    if (program->waits) offset += static_cast<off_t>(program->name.size() + 1);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(lseek(in.ChildFd(), 0, SEEK_CUR), offset);
    EXPECT_TRUE(program->is_output(run.out));
  }
}

TEST(ChainedRuns, EachWaitTakesItsOwnLineFromAPipe) {
  std::vector<const Program*> programs = Listed();
  PipeEnds in = MakePipe();
  std::string lines = OneLineEach(programs);
  ASSERT_EQ(write(in.write.Get(), lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  for (const Program* program : programs) {
    SCOPED_TRACE(program->name);
    TempDir work;
    if (!program->input_file.empty()) WriteFile(work.File("morvu_3_inp.txt"), program->input_file);
    // The writer stays open: a program that took more than its line would
    // leave a later one waiting for ever.
    Outcome run = RunToEnd({std::string(program->name),
                            work.Path(),
                            Stream::Use(in.read.Get()),
                            Stream::OutputFile(),
                            Stream::OutputFile(),
                            {}});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(program->is_output(run.out));
  }
  ASSERT_EQ(write(in.write.Get(), "rest\n", 5), 5);
  EXPECT_EQ(ReadAvailable(in.read.Get(), 0), "rest\n");
}

}  // namespace
}  // namespace morvu::test
