// morvu_3 run as a process on input files: what it writes for each, how it
// reports the files it cannot load, and its output at the held buffer's edge.
// The conventions it shares with the other programs are tested in
// tests/programs_process_test.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "list/runtime/std_output.h"
#include "tests/process.h"

// NOLINTBEGIN(readability-identifier-naming): the process harness is named in
// GoogleTest's style (docs/contributing.md, "Names").
namespace morvu::test {
namespace {

constexpr char kInput[] = "morvu_3_inp.txt";

// The directory the program runs in, open to every user.
struct WorkDir {
  WorkDir() { dir.OpenToEveryone(); }
  std::string Input() const { return dir.File(kInput); }
  Launch Of(Stream in, Stream out) const {
    return {"morvu_3", dir.Path(), std::move(in), std::move(out), Stream::OutputFile(), {}};
  }
  TTempDir dir;
};

// --- Input files that load ---

struct RunCase {
  const char* name;
  std::string content;
  std::string out;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class InputFiles : public testing::TestWithParam<RunCase> {};

TEST_P(InputFiles, WriteTheListAfterTheInsertionOnOneOpenLine) {
  const RunCase& c = GetParam();
  WorkDir work;
  WriteFile(work.Input(), c.content);
  Outcome run = RunToEnd(work.Of(Stream::FileWith(""), Stream::OutputFile()));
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
INSTANTIATE_TEST_SUITE_P(Morvu3, InputFiles, testing::ValuesIn(kRuns),
                         [](const auto& test) { return std::string(test.param.name); });

// Nodes carved in runs of blocks up to the node slab's last one and on into
// the next slab. The blanks first bring a chunk of numbers to the slab's end
// with fewer blocks left than it holds: a run that counted more room than it
// has would write past the slab's end.
TEST(Morvu3, LoadsPastOneNodeSlab) {
  std::string numbers;
  for (int i = 0; i < 66'000; ++i) numbers += "1 ";
  WorkDir work;
  WriteFile(work.Input(), std::string(14, ' ') + numbers);
  Outcome run = RunToEnd(work.Of(Stream::FileWith(""), Stream::OutputFile()));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.size(), numbers.size());
  EXPECT_TRUE(run.out == numbers) << "not the numbers loaded";
}

TEST(Morvu3, RunsOnTheExample) {
  Outcome run = RunToEnd({"morvu_3",
                          MORVU_EXAMPLES_DIR,
                          Stream::FileWith("\n"),
                          Stream::OutputFile(),
                          Stream::OutputFile(),
                          {}});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "12 -7 7 0 31 -16 16 42 -2147483648 -2147483648 7 2147483647 ");
}

// The loader asks for reading only: a file nobody may write still loads for a
// user who owns nothing of it.
TEST(Morvu3, LoadsAReadOnlyFileAsAnotherUser) {
  MORVU_NOT_FOR_WINDOWS("Wine runs only as the owner of its prefix");
  WorkDir work;
  WriteFile(work.Input(), "5 -6\r\n");
  ASSERT_EQ(chmod(work.Input().c_str(), 0444), 0);
  Launch launch = work.Of(Stream::FileWith(""), Stream::OutputFile());
  launch.as_another_user = true;
  Outcome run = RunToEnd(std::move(launch));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "5 -6 6 ");
}

// --- Output across the held buffer ---

// Eight "1 " and 2,730 times "-2147483648 -2147483648 ": exactly one held
// buffer, whose last element lands on exactly its own size of room.
struct FilledBuffer {
  FilledBuffer() {
    for (int i = 0; i < 8; ++i) {
      input += "1\n";
      out += "1 ";
    }
    for (int i = 0; i < 2730; ++i) {
      input += "-2147483648\n";
      out += "-2147483648 -2147483648 ";
    }
  }
  std::string input, out;
};

// The statement that fills the buffer delivers it, so all of it arrives
// before the wait, and a reader that has gone is reported then.
TEST(Morvu3, TheElementThatFillsTheHeldBufferDeliversIt) {
  FilledBuffer filled;
  ASSERT_EQ(filled.out.size(), kHeldBufferSize);
  {
    SCOPED_TRACE("reader there");
    WorkDir work;
    WriteFile(work.Input(), filled.input);
    Process run(work.Of(Stream::InputPipe(), Stream::OutputPipe()));
    std::string arrived =
        run.Out().ReadUntil([](const std::string& text) { return text.size() >= kHeldBufferSize; });
    EXPECT_EQ(arrived.size(), kHeldBufferSize) << "before the wait";
    EXPECT_TRUE(run.StillRunning()) << "ended without input";
    run.In().Write("\n");
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, filled.out);
  }
  {
    SCOPED_TRACE("reader gone");
    WorkDir work;
    WriteFile(work.Input(), filled.input);
    // Standard input stays open and silent: a run that reached the wait would hang.
    Outcome run = RunToEnd(work.Of(Stream::InputPipe(), Stream::ReaderGone()));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(IsFailureReport(run.err, "EInOutError", "morvu_3", ReaderGoneMessage()));
  }
}

// Several buffers' worth: /dev/null gets the same write calls with the same
// bytes as a file.
TEST(Morvu3, DevNullIsWrittenAsAFileIs) {
  if (!kCountsOnlyProgramWrites) GTEST_SKIP() << "the sanitizer runtimes write too";
  MORVU_NOT_FOR_WINDOWS("Wine's calls to its server count as writes too");
  MORVU_NOT_FOR_WEB("Node.js writes to descriptors of its own");
  WorkDir work;
  std::string input;
  for (int i = 0; i < 20000; ++i) input += "-123456 7\n";
  WriteFile(work.Input(), input);
  Outcome file = RunToEnd(work.Of(Stream::FileWith(""), Stream::OutputFile()));
  Outcome null = RunToEnd(work.Of(Stream::FileWith(""), Stream::Device("/dev/null")));
  ASSERT_EQ(file.status, 0);
  ASSERT_GT(file.out.size(), 4 * kHeldBufferSize);
  EXPECT_EQ(null.status, 0);
  EXPECT_EQ(null.err, "");
  EXPECT_EQ(null.writes, file.writes);
  EXPECT_EQ(null.written, static_cast<long>(file.out.size()));
}

// --- Writes cut short ---

// Enough output for many held buffers, and the test's own account of it.
struct LargeOutput {
  LargeOutput() {
    for (int i = 0; i < 30000; ++i) {
      std::string value = std::to_string(100000 + i);
      input.append("-").append(value).append(" 7\n");
      out.append("-").append(value).append(" ").append(value).append(" 7 ");
    }
  }
  std::string input, out;
};

// Reads what the program writes in small bites with a pause after each, so
// the writer keeps finding a pipe or terminal with a little room, and calls
// `between` now and then.
std::string ReadSlowly(int fd, const std::function<void()>& between) {
  std::string arrived;
  char bite[3000];
  for (int round = 0;; ++round) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kTimeout.count())) <= 0) break;
    ssize_t n = read(fd, bite, sizeof bite);
    if (n <= 0) break;  // a terminal whose follower has closed reads EIO
    arrived.append(bite, static_cast<std::size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (round % 8 == 0) between();
  }
  return arrived;
}

// Whether the child is stopped by a signal.
bool IsStopped(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  std::size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// A write that the kernel cuts short, once some of its bytes are in, is
// finished from the first byte it left: the bytes that arrive are exactly the
// bytes written, each once. A parent may also leave the pipe or terminal
// non-blocking, which cuts writes short and refuses them while it is full.
TEST(Morvu3, WritesCutShortLoseAndRepeatNothing) {
  struct Case {
    const char* name;
    bool terminal;
    bool non_blocking;
    bool stop_and_continue;  // a signal cuts a blocking write short
  };
  const Case cases[] = {
      {"pipe, stopped and continued", false, false, true},
      {"non-blocking pipe", false, true, false},
      {"non-blocking terminal", true, true, false},
  };
  LargeOutput large;
  for (const Case& c : cases) {
    // Wine redraws what a program writes to a terminal; its pipes it writes
    // as Linux does.
    if (ForWindows() && c.terminal) continue;
    SCOPED_TRACE(c.name);
    WorkDir work;
    WriteFile(work.Input(), large.input);
    TUniqueFd own;
    TUniqueFd child;
    if (c.terminal) {
      TTerminal terminal = OpenTerminal();
      own = std::move(terminal.Leader);
      child = std::move(terminal.Follower);
    } else {
      TPipeEnds pipe = MakePipe();
      own = std::move(pipe.Read);
      child = std::move(pipe.Write);
    }
    if (c.non_blocking) {
      ASSERT_EQ(fcntl(child.Get(), F_SETFL, fcntl(child.Get(), F_GETFL) | O_NONBLOCK), 0);
    }
    Process run(work.Of(Stream::FileWith(""), Stream::Use(child.Get())));
    child.Reset();  // only the program writes now, so its end is the end
    std::string arrived = ReadSlowly(own.Get(), [&] {
      if (!c.stop_and_continue) return;
      run.Signal(SIGSTOP);
      for (int tries = 0; tries < 200 && !IsStopped(run.Pid()); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      run.Signal(SIGCONT);
    });
    Outcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(arrived.size(), large.out.size());
    EXPECT_TRUE(arrived == large.out)
        << "the bytes differ from those written from byte "
        << std::mismatch(arrived.begin(), arrived.end(), large.out.begin(), large.out.end()).first -
               arrived.begin();
  }
}

// --- The input file a FIFO ---

// A FIFO as morvu_3_inp.txt whose writer the test holds open.
struct FifoInput {
  explicit FifoInput(const WorkDir& work) {
    if (mkfifo(work.Input().c_str(), 0600) != 0) throw std::runtime_error("mkfifo");
    // Read and write: the program's open does not wait for a writer, and the
    // FIFO never reaches its end while the test holds it.
    writer = OpenFile(work.Input(), O_RDWR);
  }
  TUniqueFd writer;
};

// Nothing behind the end mark is read: a writer that sends the numbers and
// the mark and then stays open does not keep the program waiting for more.
TEST(Morvu3, ReadsNothingAfterTheEndMark) {
  WorkDir work;
  FifoInput fifo(work);
  ASSERT_EQ(write(fifo.writer.Get(), "1 -2\x1a", 5), 5);
  Outcome run = RunToEnd(work.Of(Stream::FileWith(""), Stream::OutputFile()));
  ASSERT_NE(run.status, kHung) << "read on after the end mark";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "1 -2 2 ");
}

// A standard descriptor closed at start is filled before anything is opened,
// so the input file never takes number 0, 1 or 2 and cannot pose as a
// standard stream. The program is held in its load, where the FIFO is open.
TEST(Morvu3, TheInputFileNeverTakesAStandardDescriptor) {
  MORVU_NATIVE_ONLY("the emulator opens descriptors of its own");
  for (int closed = 0; closed < 3; ++closed) {
    SCOPED_TRACE(closed);
    WorkDir work;
    FifoInput fifo(work);
    Launch launch = work.Of(Stream::FileWith(""), Stream::OutputFile());
    (closed == 0 ? launch.in : closed == 1 ? launch.out : launch.err) = Stream::Closed();
    Process run(std::move(launch));
    ASSERT_TRUE(Executes(run, "morvu_3"));
    struct stat input {};
    ASSERT_EQ(stat(work.Input().c_str(), &input), 0);
    std::string fds = "/proc/" + std::to_string(run.Pid()) + "/fd/";
    int number = -1;
    for (int tries = 0; tries < 1000 && number < 0; ++tries) {
      for (int fd = 0; fd < 16; ++fd) {
        struct stat open {};
        if (stat((fds + std::to_string(fd)).c_str(), &open) == 0 && open.st_ino == input.st_ino &&
            open.st_dev == input.st_dev) {
          number = fd;
        }
      }
      if (number < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GE(number, 3) << "the input file took a standard descriptor";
    fifo.writer.Reset();  // its end: the load ends
    EXPECT_NE(run.Finish().status, kHung);
  }
}

// --- Input files that fail to load ---

struct FailureCase {
  const char* name;
  std::function<void(const WorkDir&)> prepare;
  std::function<void()> before_exec;
  const char* class_name;
  const char* message;
  const char* native_only;  // why the case cannot run under an emulator; null if it can
  const char* unsanitized_only = nullptr;  // why it cannot run under the sanitizers
  const char* linux_only = nullptr;        // why Windows programs cannot show it
  bool as_another_user = false;            // who owns nothing of the file
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class UnloadableFiles : public testing::TestWithParam<FailureCase> {};

// Standard input is a pipe that stays open and silent, so a program that went
// on to the closing wait would hang instead of ending.
TEST_P(UnloadableFiles, ReportBeforeWritingAndDoNotWait) {
  const FailureCase& c = GetParam();
#ifdef MORVU_SANITIZED
  if (c.unsanitized_only != nullptr) GTEST_SKIP() << c.unsanitized_only;
#endif
  if (c.native_only != nullptr) MORVU_NATIVE_ONLY(c.native_only);
  if (c.linux_only != nullptr) MORVU_NOT_FOR_WINDOWS(c.linux_only);
  WorkDir work;
  c.prepare(work);
  Launch launch = work.Of(Stream::InputPipe(), Stream::OutputFile());
  launch.before_exec = c.before_exec;
  launch.as_another_user = c.as_another_user;
  Outcome run = RunToEnd(std::move(launch));
  ASSERT_NE(run.status, kHung) << "still running: it waited for input";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsFailureReport(run.err, c.class_name, "morvu_3", c.message));
}

void Write(const WorkDir& work, std::string_view content) {
  WriteFile(work.Input(), content);
}

const FailureCase kFailures[] = {
    {"Missing", [](const WorkDir&) {}, {}, "EInOutError", "File not found.", nullptr},
    {"PathThroughAFile",
     [](const WorkDir& w) {
       WriteFile(w.dir.File("plain"), "1");
       ASSERT_EQ(symlink("plain/inner", w.Input().c_str()), 0);
     },
     {},
     "EInOutError",
     "Invalid filename.",
     nullptr},
    {"SymlinkLoop",
     [](const WorkDir& w) { ASSERT_EQ(symlink(kInput, w.Input().c_str()), 0); },
     {},
     "EInOutError",
     "Invalid filename.",
     nullptr},
    // The runtime fills closed standard descriptors at start, so 0, 1 and 2
    // are all open and a limit of 3 leaves nothing for the file.
    {"TooManyOpenFiles", [](const WorkDir& w) { Write(w, "1 2"); },
     [] { LimitResource(RLIMIT_NOFILE, 3); }, "EInOutError", "Too many open files.",
     "the emulator needs descriptors of its own",
     "the dynamic loader needs a descriptor of its own for the sanitizer runtime"},
    {"NotReadable",
     [](const WorkDir& w) {
       Write(w, "1 2");
       ASSERT_EQ(chmod(w.Input().c_str(), 0200), 0);
     },
     {},
     "EInOutError",
     "File access denied.",
     nullptr,
     nullptr,
     "Wine runs only as the owner of its prefix",
     true},
    {"Directory",
     [](const WorkDir& w) { ASSERT_EQ(mkdir(w.Input().c_str(), 0755), 0); },
     {},
     "EInOutError",
     "File access denied.",
     nullptr},
    // Opening a socket fails with ENXIO.
    {"Socket",
     [](const WorkDir& w) {
       TUniqueFd s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       ASSERT_LT(w.Input().size(), sizeof address.sun_path);
       std::strcpy(address.sun_path, w.Input().c_str());
       ASSERT_EQ(bind(s.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
     },
     {},
     "EInOutError",
     "I/O error 1006.",
     nullptr,
     nullptr,
     "a socket in the file system is Linux's"},
    // The process's own memory opens, but reading its unmapped first page fails
    // with EIO.
    {"ReadFails",
     [](const WorkDir& w) { ASSERT_EQ(symlink("/proc/self/mem", w.Input().c_str()), 0); },
     {},
     "EInOutError",
     "I/O error 1005.",
     nullptr,
     nullptr,
     "/proc/self/mem is Linux's"},
    {"MalformedAfterValid",
     [](const WorkDir& w) { Write(w, "1 -2 3\r\n12abc 4\r\n"); },
     {},
     "EInOutError",
     "Invalid numeric input.",
     nullptr},
    {"SignAloneAtEnd",
     [](const WorkDir& w) { Write(w, "1 -2 3 -"); },
     {},
     "EInOutError",
     "Invalid numeric input.",
     nullptr},
    {"ByteOrderMark",
     [](const WorkDir& w) {
       Write(w,
             "\xef\xbb\xbf"
             "1 2\r\n");
     },
     {},
     "EInOutError",
     "Invalid numeric input.",
     nullptr},
    // Six million numbers need about 200 MB of nodes.
    {"OutOfMemory",
     [](const WorkDir& w) {
       std::string many;
       for (int i = 0; i < 6'000'000; ++i) many += "-1\n";
       Write(w, many);
     },
     [] { LimitResource(RLIMIT_AS, 64 << 20); }, "EOutOfMemory", "Out of memory.",
     "the emulator needs address space of its own",
     "the sanitizers reserve more address space than any limit allows"},
};
INSTANTIATE_TEST_SUITE_P(Morvu3, UnloadableFiles, testing::ValuesIn(kFailures),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace morvu::test
// NOLINTEND(readability-identifier-naming)
