// Checked standard output: what is held, what is handed over at once, and the
// failures of both.
#include "list/runtime/std_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "list/platform/error_table.h"
#include "list/runtime/failure.h"
#include "tests/support/descriptors.h"
#include "tests/support/standard_streams.h"

namespace morvu {
namespace {

TEST(StandardOutput, ToAPipeIsHeldUntilClosed) {
  test::TPipeEnds pipe = test::MakePipe();
  test::TStandardOutputTo redirect(pipe.Write.Release());
  WriteOut("1 ");
  WriteLineBreak();
  EXPECT_EQ(test::ReadAvailable(pipe.Read.Get(), 0), "");
  CloseStandardOutput();
  EXPECT_EQ(test::ReadAvailable(pipe.Read.Get(), 100), "1 \r\n");
}

TEST(StandardOutput, BeyondTheBufferIsWrittenAsItFills) {
  test::TTempDir dir;
  test::TUniqueFd file = test::OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  std::string text(100000, 'x');
  {
    test::TStandardOutputTo redirect(file.Get());
    WriteOut(text);
    off_t written = lseek(file.Get(), 0, SEEK_CUR);
    EXPECT_GT(written, 0);
    EXPECT_LT(written, static_cast<off_t>(text.size()));
    CloseStandardOutput();
  }
  file.Release();
  EXPECT_EQ(test::ReadFile(dir.File("out")), text);
}

TEST(StandardOutput, FailedDeliveryAtCloseRaises) {
  test::TPipeEnds pipe = test::MakePipe();
  // A failed close leaves the descriptor open, so the pipe end stays ours.
  test::TStandardOutputTo redirect(pipe.Write.Get());
  WriteOut("1 ");
  pipe.Read.Reset();
  // This process must not die of the vanished reader; the programs ignore it too.
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  try {
    CloseStandardOutput();
    ADD_FAILURE() << "no failure raised";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.Code(), 1000 + EPIPE);
  }
  std::signal(SIGPIPE, previous);
}

// A write of the full buffer that stops short and then fails leaves in the
// file exactly what the system took: the delivery of held output before the
// failure report, with the file's limit lifted again, writes none of it a
// second time, neither the part already written nor the rest.
TEST(StandardOutput, AFailedWriteOfTheHeldBufferIsNeverDeliveredAgain) {
  constexpr rlim_t kLimit = 1000;
  test::TTempDir dir;
  test::TUniqueFd file = test::OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  const std::string text(kHeldBufferSize, 'x');
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit lowered = limit;
  lowered.rlim_cur = kLimit;
  int code = 0;
  {
    test::TStandardOutputTo redirect(file.Get());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    try {
      WriteOut(text);
    } catch (const EInOutError& failure) {
      code = failure.Code();
    }
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    EXPECT_EQ(DeliverHeldOutput(), 0);
  }
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(code, 1000 + EFBIG);
  EXPECT_EQ(test::ReadFile(dir.File("out")), text.substr(0, kLimit));
}

// The discarding device is held like a file; every other character device
// gets each statement at once, so a full device fails at the statement.
TEST(StandardOutput, CharacterDevices) {
  struct TCase {
    const char* Path;
    bool Held;
    int Code;  // of the first statement's failure, 0 for none
  };
  const TCase cases[] = {
      {"/dev/null", true, 0},
      {"/dev/zero", false, 0},
      {"/dev/full", false, kCodeDiskFull},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    test::TUniqueFd device = test::OpenFile(c.Path, O_WRONLY);
    test::TStandardOutputTo redirect(device.Get());
    int code = 0;
    try {
      WriteOut("1 ");
    } catch (const EInOutError& failure) {
      code = failure.Code();
    }
    EXPECT_EQ(code, c.Code);
    EXPECT_EQ(HeldRoom.Limit != nullptr, c.Held);
    if (c.Held) {
      EXPECT_NO_THROW(CloseStandardOutput());
      device.Release();  // closed with standard output
    }
  }
}

TEST(StandardOutput, ClosedOrUnfitHandleFailsWith105) {
  test::TTempDir dir;
  test::TUniqueFd directory = test::OpenFile(dir.Path(), O_RDONLY | O_DIRECTORY);
  int closed = test::OpenFile(dir.File("x"), O_WRONLY | O_CREAT).Get();  // closed again at once
  for (int fd : {closed, directory.Get()}) {
    test::TStandardOutputTo redirect(fd);
    for (int statement = 0; statement < 2; ++statement) {
      try {
        WriteLineBreak();
        ADD_FAILURE() << "no failure raised";
      } catch (const EInOutError& failure) {
        EXPECT_EQ(failure.Code(), kCodeOutputNotOpen);
      }
    }
  }
}

}  // namespace
}  // namespace morvu
