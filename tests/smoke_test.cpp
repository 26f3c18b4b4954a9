/*
 * Runs morvu_9 as a child process and checks its exit status and its streams, first with output
 * that succeeds and then with output that cannot be written.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/process.h"

namespace morvu::test {
namespace {

TEST(Smoke, Morvu9WritesTwoLinesToAFile) {
  Outcome run = RunWithFiles("morvu_9", "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2);
}

TEST(Smoke, DiskFullReport) {
  // Every write to /dev/full fails with ENOSPC, which brings on the disk-full error without
  // filling a disk.
  UniqueFd full = OpenFile("/dev/full", O_WRONLY);
  TempDir io;
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT);
  Launch launch{ProgramPath("morvu_9"), {}, Stream::Closed(), Stream::Use(full.Get()),
                Stream::Use(err.Get()), {}};
  EXPECT_EQ(WaitExit(Spawn(launch)), 1);
  EXPECT_TRUE(IsFailureReport(ReadFile(io.File("err")), "EInOutError", "morvu_9", "Disk full."))
      << ReadFile(io.File("err"));
}

}  // namespace
}  // namespace morvu::test
