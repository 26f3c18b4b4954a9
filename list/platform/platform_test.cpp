// The platform layer's own promises: what it tells a stream is, and that a
// signal arriving during a blocking open, read or write is no failure.
#include "list/platform/platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/descriptors.h"
#include "tests/support/standard_streams.h"
#include "tests/support/test_names.h"

namespace morvu {
namespace {

// Each handle takes the place of standard output in turn, since StreamKind takes a stream and not
// a descriptor.
TEST(StreamKind, TellsWhatEachHandleIs) {
  test::TTempDir dir;
  test::WriteFile(dir.File("file"), "x");
  test::TUniqueFd file = test::OpenFile(dir.File("file"), O_RDONLY);
  test::TUniqueFd directory = test::OpenFile(dir.Path(), O_RDONLY | O_DIRECTORY);
  test::TUniqueFd null = test::OpenFile("/dev/null", O_WRONLY);
  test::TUniqueFd zero = test::OpenFile("/dev/zero", O_WRONLY);
  test::TPipeEnds pipe = test::MakePipe();
  test::TTerminal terminal = test::OpenTerminal();
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  test::TUniqueFd socket_a(sockets[0]);
  test::TUniqueFd socket_b(sockets[1]);
  // The temporary owner closes the descriptor at the end of this statement, leaving a number that
  // names nothing. It has to come after the other opens: a later one would be given the lowest
  // free number, perhaps this one, and the case would test an open file.
  int closed = test::OpenFile(dir.File("file"), O_RDONLY).Get();  // closed again at once
  struct TCase {
    const char* Name;
    int Fd;
    TStreamKind Kind;
  };
  const TCase cases[] = {
      {"file", file.Get(), TStreamKind::File},
      {"directory", directory.Get(), TStreamKind::Other},
      {"/dev/null", null.Get(), TStreamKind::NullDevice},
      {"/dev/zero", zero.Get(), TStreamKind::Device},
      {"terminal", terminal.Follower.Get(), TStreamKind::Device},
      {"pipe", pipe.Write.Get(), TStreamKind::Pipe},
      {"socket", socket_a.Get(), TStreamKind::Pipe},
      {"closed", closed, TStreamKind::Closed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TStandardOutputTo redirect(c.Fd);
    EXPECT_EQ(StreamKind(TStream::Output), c.Kind);
  }
}

std::atomic<int> signals_caught{0};

// Having a handler is what matters: by default SIGUSR1 ends the process, and an ignored signal
// interrupts no call.
void CountSignal(int) {
  signals_caught.fetch_add(1);
}

// A call that blocks until `release` runs on another thread, which first
// interrupts it a few times with a signal whose handler does not restart
// system calls, so each interruption reaches the platform layer as EINTR.
struct TInterruptedCase {
  const char* Name;
  std::function<int()> Call;  // returns the platform's code
  std::function<void()> Release;
};

// Signals go out at about 30, 60 and 90 ms and Release runs at about 120 ms, so Call has to
// survive the interruptions and still finish its work. Release must unblock Call, or the test
// hangs.
int CallInterrupted(const TInterruptedCase& c) {
  struct sigaction action {};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  struct sigaction previous {};
  sigaction(SIGUSR1, &action, &previous);
  signals_caught = 0;
  // Taken here because inside the lambda pthread_self would name the interrupter, and the signals
  // would miss the blocked call.
  pthread_t caller = pthread_self();
  std::thread interrupter([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      pthread_kill(caller, SIGUSR1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    c.Release();
  });
  int code = c.Call();
  // Joined before the old action returns: when Call fails early, signals are still to come, and
  // under the default action one would end the test program.
  interrupter.join();
  sigaction(SIGUSR1, &previous, nullptr);
  return code;
}

// Only a regular file has a size to tell, asked without opening it: a FIFO
// would wait for a writer, and a device or a directory has none to read.
TEST(RegularFileSize, OfARegularFileAlone) {
  test::TTempDir dir;
  test::WriteFile(dir.File("empty"), "");
  test::WriteFile(dir.File("some"), std::string(16385, '7'));
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  // The target is relative to the link's own directory. The size expected is the target's 16385,
  // not the 4 bytes of the link's text.
  ASSERT_EQ(symlink("some", dir.File("link").c_str()), 0);
  struct TCase {
    const char* Name;
    std::string Path;
    bool Regular;
    std::uint64_t Size;
  };
  const TCase cases[] = {
      {"empty file", dir.File("empty"), true, 0},
      {"file", dir.File("some"), true, 16385},
      {"link to a file", dir.File("link"), true, 16385},
      {"missing", dir.File("missing"), false, 0},
      {"directory", dir.Path(), false, 0},
      {"fifo", dir.File("fifo"), false, 0},
      {"/dev/null", "/dev/null", false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // No case has this size, so a success that leaves it unset fails the comparison below.
    std::uint64_t size = 99;
    const int code = RegularFileSize(c.Path.c_str(), size);
    EXPECT_EQ(code == 0, c.Regular) << code;
    if (c.Regular) {
      EXPECT_EQ(size, c.Size);
    }
  }
}

TEST(Interrupted, OpenReadAndWriteAreRetried) {
  test::TTempDir dir;
  std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  test::TUniqueFd fifo_writer;
  TFile opened;
  test::TPipeEnds pipe = test::MakePipe();
  test::TPipeEnds full = test::MakePipe();
  // Without blocking, the filling below ends with an error once the pipe is full instead of
  // hanging. The flag is cleared afterwards, as the write under test must block rather than fail.
  fcntl(full.Write.Get(), F_SETFL, O_NONBLOCK);
  std::string filling(1 << 20, 'x');
  while (write(full.Write.Get(), filling.data(), filling.size()) > 0) {
  }
  fcntl(full.Write.Get(), F_SETFL, 0);
  char byte = 0;
  std::size_t count = 0;
  // The two reads share one pipe. Each takes the single byte its Release wrote, so the pipe is
  // empty again and the next read blocks.
  const TInterruptedCase cases[] = {
      {"open", [&] { return OpenFileForReading(fifo.c_str(), opened); },
       [&] { fifo_writer = test::OpenFile(fifo, O_WRONLY); }},
      {"read of a file", [&] { return ReadFromFile(TFile{pipe.Read.Get()}, &byte, 1, count); },
       [&] { ASSERT_EQ(write(pipe.Write.Get(), "a", 1), 1); }},
      {"read of standard input",
       [&] {
         test::TStandardInputFrom redirect(pipe.Read.Get());
         return ReadSome(TStream::Input, &byte, 1, count);
       },
       [&] { ASSERT_EQ(write(pipe.Write.Get(), "b", 1), 1); }},
      {"write of standard output",
       [&] {
         test::TStandardOutputTo redirect(full.Write.Get());
         return WriteAll(TStream::Output, "c", 1);
       },
       [&] { test::ReadAvailable(full.Read.Get(), 0); }},
  };
  std::vector<char> got;
  for (const TInterruptedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CallInterrupted(c), 0);
    // Without a signal caught, a code of 0 would prove nothing about retrying.
    EXPECT_GT(signals_caught.load(), 0);
    got.push_back(byte);
  }
  EXPECT_GE(opened.Handle, 0);
  EXPECT_EQ(CloseFile(opened), 0);
  // The first entry is the initial zero from the open case, the next two are what the reads got,
  // and the write case only repeats the last byte.
  EXPECT_EQ(std::string(got.begin() + 1, got.begin() + 3), "ab");
}

}  // namespace
}  // namespace morvu
