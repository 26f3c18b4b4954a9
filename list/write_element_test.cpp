// Elements written into the held buffer: formatted in place while there is
// room, through the checked statement when the buffer is about to fill.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "list/list_core.h"
#include "tests/process.h"

namespace morvu {
namespace {

using test::MakePipe;
using test::OpenFile;
using test::PipeEnds;
using test::ReadFile;
using test::TempDir;
using test::UniqueFd;

std::vector<std::int32_t> RandomValues(std::size_t count) {
  std::mt19937 random(99);
  std::vector<std::int32_t> values(count);
  for (auto& v : values) v = static_cast<std::int32_t>(random() >> (random() % 32));
  return values;
}

std::string Text(std::int32_t value) {
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr) + " ";
}

class WriteElementTest : public testing::Test {
 protected:
  void TearDown() override { ResetStandardOutput(1); }
};

TEST_F(WriteElementTest, ManyElementsThroughAFileAreExactlyTheirText) {
  TempDir dir;
  UniqueFd file = OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  ResetStandardOutput(file.Get());
  std::string expected;
  for (std::int32_t v : RandomValues(300000)) {
    WriteElement(v);
    expected += Text(v);
  }
  CloseStandardOutput();
  file.Release();  // closed by CloseStandardOutput
  EXPECT_EQ(ReadFile(dir.File("out")), expected);
}

// A pipe whose reader has gone fails the write of the full buffer: the
// statement whose bytes fill it must be the one that raises.
TEST_F(WriteElementTest, TheElementThatFillsTheBufferRaises) {
  PipeEnds pipe = MakePipe();
  pipe.read.Reset();
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  ResetStandardOutput(pipe.write.Get());
  std::size_t before = 0;
  std::size_t raised_at = 0;
  for (std::int32_t v : RandomValues(100000)) {
    try {
      WriteElement(v);
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.Code(), 1000 + EPIPE);
      raised_at = before + Text(v).size();
      break;
    }
    before += Text(v).size();
  }
  std::signal(SIGPIPE, previous);
  constexpr std::size_t kBuffer = 64 * 1024;
  EXPECT_LT(before, kBuffer);
  EXPECT_GE(raised_at, kBuffer);
}

}  // namespace
}  // namespace morvu
