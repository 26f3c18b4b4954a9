#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>

#include "tests/process.h"

namespace morvu::test {
namespace {

constexpr char kInput[] = "morvu_3_inp.txt";

// A directory the program runs in, open to every user.
struct WorkDir {
  WorkDir() { chmod(dir.Path().c_str(), 0755); }
  std::string Input() const { return dir.File(kInput); }
  TempDir dir;
};

struct RunCase {
  const char* name;
  std::string content;
  std::string out;
};

class Outputs : public testing::TestWithParam<RunCase> {};

TEST_P(Outputs, WritesTheListAfterTheInsertionOnOneOpenLine) {
  const RunCase& c = GetParam();
  WorkDir work;
  WriteFile(work.Input(), c.content);
  Outcome run = RunWithFiles("morvu_3", "", work.dir.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, c.out);
}

const RunCase kRuns[] = {
    {"NothingAfterLast", "3 -1 0 -7", "3 -1 1 0 -7 7 "},
    {"LineBreakAfterLast", "3 -1 0 -7\r\n", "3 -1 1 0 -7 7 "},
    {"Empty", "", ""},
    {"EndMarkFirst",
     "\x1a"
     "-5",
     ""},
    {"Smallest", "-2147483648\n", "-2147483648 -2147483648 "},
    {"NoNegatives", "1 2 3", "1 2 3 "},
    {"HexForms", "$FFFFFFFF 0x10\t-X1f\r\n", "-1 1 16 -31 31 "},
    // Read in blocks: a number that straddles two blocks, and one run of
    // zeros over several.
    {"AcrossBlocks", std::string(256 * 1024 - 3, ' ') + "-123456\n42", "-123456 123456 42 "},
    {"LongZeros", std::string(3 << 20, '0') + "7\n", "7 "},
};
INSTANTIATE_TEST_SUITE_P(Files, Outputs, testing::ValuesIn(kRuns),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Morvu3, RunsOnTheExample) {
  Outcome run = RunWithFiles("morvu_3", "\n", MORVU_3_EXAMPLES_DIR);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "12 -7 7 0 31 -16 16 42 -2147483648 -2147483648 7 2147483647 ");
}

TEST(Morvu3, WaitsForALineAfterWriting) {
  WorkDir work;
  WriteFile(work.Input(), "-4 5\r\n");
  PipeEnds in = MakePipe();
  TempDir io;
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({ProgramPath("morvu_3"),
                     work.dir.Path(),
                     Stream::Use(in.read.Get()),
                     Stream::Use(out.Get()),
                     Stream{},
                     {}});
  in.read.Reset();
  EXPECT_EQ(WaitExitFor(pid, 300), -1) << "ended without waiting";
  ASSERT_EQ(write(in.write.Get(), "\r\n", 2), 2);
  EXPECT_EQ(WaitExit(pid), 0);
  EXPECT_EQ(ReadFile(io.File("out")), "-4 4 5 ");
}

struct FailureCase {
  const char* name;
  std::function<void(const WorkDir&)> prepare;
  std::function<void()> before_exec;
  const char* class_name;
  const char* message;
};

class Failures : public testing::TestWithParam<FailureCase> {};

// Standard input is a pipe that stays open and silent, so a program that went
// on to the closing wait would hang instead of ending.
TEST_P(Failures, ReportsBeforeWritingAndDoesNotWait) {
  const FailureCase& c = GetParam();
  WorkDir work;
  c.prepare(work);
  PipeEnds in = MakePipe();
  TempDir io;
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  pid_t pid = Spawn({ProgramPath("morvu_3"), work.dir.Path(), Stream::Use(in.read.Get()),
                     Stream::Use(out.Get()), Stream::Use(err.Get()), c.before_exec});
  int status = WaitExitOrKill(pid, 60000);
  if (status == -1) FAIL() << "still running: it waited for input";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadFile(io.File("out")), "");
  std::string report = ReadFile(io.File("err"));
  EXPECT_TRUE(IsFailureReport(report, c.class_name, "morvu_3", c.message)) << report;
}

void Write(const WorkDir& work, std::string_view content) {
  WriteFile(work.Input(), content);
}

void DropRoot() {
  // Only root can drop, and only root needs to: for anyone else the file's
  // mode already forbids reading.
  if (geteuid() != 0) return;
  if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
      setresuid(65534, 65534, 65534) != 0) {
    _exit(125);
  }
}

[[maybe_unused]] void Limit(int resource, rlim_t value) {
  rlimit limit{value, value};
  if (setrlimit(resource, &limit) != 0) _exit(125);
}

const FailureCase kFailures[] = {
    {"Missing", [](const WorkDir&) {}, {}, "EInOutError", "File not found."},
    {"PathThroughAFile",
     [](const WorkDir& w) {
       WriteFile(w.dir.File("plain"), "1");
       ASSERT_EQ(symlink("plain/inner", w.Input().c_str()), 0);
     },
     {},
     "EInOutError",
     "Invalid filename."},
    {"SymlinkLoop",
     [](const WorkDir& w) { ASSERT_EQ(symlink(kInput, w.Input().c_str()), 0); },
     {},
     "EInOutError",
     "Invalid filename."},
#ifndef MORVU_SANITIZED
    // The runtime fills closed standard descriptors at start, so 0, 1 and 2
    // are all open and a limit of 3 leaves nothing for the file. Only a static
    // executable starts under it: the dynamic loader needs a descriptor of its
    // own for the sanitizer runtime.
    {"TooManyOpenFiles", [](const WorkDir& w) { Write(w, "1 2"); }, [] { Limit(RLIMIT_NOFILE, 3); },
     "EInOutError", "Too many open files."},
#endif
    {"NotReadable",
     [](const WorkDir& w) {
       Write(w, "1 2");
       ASSERT_EQ(chmod(w.Input().c_str(), 0200), 0);
     },
     DropRoot, "EInOutError", "File access denied."},
    {"Directory",
     [](const WorkDir& w) { ASSERT_EQ(mkdir(w.Input().c_str(), 0755), 0); },
     {},
     "EInOutError",
     "File access denied."},
    // Opening a socket fails with ENXIO.
    {"Socket",
     [](const WorkDir& w) {
       UniqueFd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       ASSERT_LT(w.Input().size(), sizeof address.sun_path);
       std::strcpy(address.sun_path, w.Input().c_str());
       ASSERT_EQ(bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
     },
     {},
     "EInOutError",
     "I/O error 1006."},
    // The process's own memory opens, but reading its unmapped first page fails
    // with EIO.
    {"ReadFails",
     [](const WorkDir& w) { ASSERT_EQ(symlink("/proc/self/mem", w.Input().c_str()), 0); },
     {},
     "EInOutError",
     "I/O error 1005."},
    {"MalformedAfterValid",
     [](const WorkDir& w) { Write(w, "1 -2 3\r\n12abc 4\r\n"); },
     {},
     "EInOutError",
     "Invalid numeric input."},
    {"SignAloneAtEnd",
     [](const WorkDir& w) { Write(w, "1 -2 3 -"); },
     {},
     "EInOutError",
     "Invalid numeric input."},
    {"ByteOrderMark",
     [](const WorkDir& w) {
       Write(w,
             "\xef\xbb\xbf"
             "1 2\r\n");
     },
     {},
     "EInOutError",
     "Invalid numeric input."},
#ifndef MORVU_SANITIZED
    // Six million numbers need about 200 MB of nodes.
    {"OutOfMemory",
     [](const WorkDir& w) {
       std::string many;
       for (int i = 0; i < 6'000'000; ++i) many += "-1\n";
       Write(w, many);
     },
     [] { Limit(RLIMIT_AS, 64 << 20); }, "EOutOfMemory", "Out of memory."},
#endif
};
INSTANTIATE_TEST_SUITE_P(Files, Failures, testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace morvu::test
