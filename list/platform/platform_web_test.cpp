// The web layer under Node.js, on descriptors that Node's fs opens: what it
// tells each handle is, the codes of the host's failures, and the names the
// report uses.
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "list/platform/platform.h"
#include "list/platform/platform_testing.h"

namespace morvu {
namespace {

// The test's own files, made with Node's fs: a fresh directory, and
// descriptors opened for reading or writing; -1 when the open fails.
EM_JS(int, MakeTestDirectory, (char* out, int size), {
  var fs = require('fs');
  var dir = fs.mkdtempSync(require('path').join(require('os').tmpdir(), 'morvu-web-'));
  fs.writeFileSync(dir + '/file', 'ab\ncd');
  fs.mkdirSync(dir + '/directory');
  fs.symlinkSync(dir + '/loop', dir + '/loop');
  stringToUTF8(dir, out, size);
  return 0;
});
EM_JS(int, OpenTestFile, (const char* path, const char* flags), {
  try {
    return require('fs').openSync(UTF8ToString(path), UTF8ToString(flags));
  } catch (e) {
    return -1;
  }
});
EM_JS(void, CloseTestFile, (int fd), { require('fs').closeSync(fd); });
EM_JS(void, RemoveTestDirectory, (const char* path),
      { require('fs').rmSync(UTF8ToString(path), {recursive : true, force : true}); });

class WebPlatform : public testing::Test {
 protected:
  WebPlatform() {
    char path[512];
    MakeTestDirectory(path, sizeof path);
    Dir = path;
  }
  // The order matters: the streams get their own handles back before the descriptors they point at
  // are closed, and the directory goes last, when the fixture holds nothing in it open.
  ~WebPlatform() override {
    for (TStream stream : {TStream::Input, TStream::Output}) RedirectStream(stream, TFile{});
    for (int fd : Opened) CloseTestFile(fd);
    RemoveTestDirectory(Dir.c_str());
  }
  // The fixture owns the descriptor, so a test must not close it: closeSync throws on one already
  // closed. A failed open is reported and returned as -1, which RedirectStream takes as a wish for
  // the stream's own handle.
  TFile Open(const std::string& path, const char* flags) {
    int fd = OpenTestFile(path.c_str(), flags);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) Opened.push_back(fd);
    return TFile{fd};
  }

  std::string Dir;
  std::vector<int> Opened;
};

TEST_F(WebPlatform, TellsWhatEachHandleIs) {
  struct TCase {
    const char* Name;
    TFile File;
    TStreamKind Kind;
  };
  TFile file = Open(Dir + "/file", "r");
  TFile directory = Open(Dir + "/directory", "r");
  TFile null = Open("/dev/null", "w");
  TFile zero = Open("/dev/zero", "w");
  // Opened without the fixture, whose destructor would close it a second time, and last, so that
  // no later open here is given the freed number.
  int closed = OpenTestFile((Dir + "/file").c_str(), "r");  // closed again at once
  CloseTestFile(closed);
  const TCase cases[] = {
      {"file", file, TStreamKind::File},
      {"directory", directory, TStreamKind::Other},
      {"/dev/null", null, TStreamKind::NullDevice},
      {"/dev/zero", zero, TStreamKind::Device},
      {"closed", TFile{closed}, TStreamKind::Closed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // This changes the layer's table alone; descriptor 1 stays as it is, so the test's own
    // messages still come out.
    RedirectStream(TStream::Output, c.File);
    EXPECT_EQ(StreamKind(TStream::Output), c.Kind);
  }
}

// Each failure of the host arrives as emscripten's errno value and leaves as
// the code Linux gives.
TEST_F(WebPlatform, FailuresGiveLinuxCodes) {
  // A failure found in the error table gives the table's code; another gives 1000 plus Linux's
  // number, so EBADF, 9 on Linux, is 1009 below.
  TFile file;
  EXPECT_EQ(OpenFileForReading((Dir + "/missing").c_str(), file), 2);
  EXPECT_EQ(OpenFileForReading((Dir + "/file/x").c_str(), file), 3);  // ENOTDIR
  EXPECT_EQ(OpenFileForReading((Dir + "/loop").c_str(), file), 3);    // ELOOP

  // A directory opens for reading without complaint; the failure comes with the first read.
  ASSERT_EQ(OpenFileForReading((Dir + "/directory").c_str(), file), 0);
  char block[8];
  // Starts at 1 so that the zero expected after the failed read shows that the layer cleared it.
  std::size_t count = 1;
  EXPECT_EQ(ReadFromFile(file, block, sizeof block, count), 5);  // EISDIR
  EXPECT_EQ(count, 0U);
  EXPECT_EQ(CloseFile(file), 0);

  RedirectStream(TStream::Output, Open("/dev/full", "w"));
  EXPECT_EQ(WriteAll(TStream::Output, "x", 1), 101);  // ENOSPC
  RedirectStream(TStream::Output, Open(Dir + "/file", "r"));
  EXPECT_EQ(WriteAll(TStream::Output, "x", 1), 1009);  // EBADF
  // Append mode is write-only, so the read fails, and unlike "w" it leaves the file's content
  // alone.
  RedirectStream(TStream::Input, Open(Dir + "/file", "a"));
  EXPECT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 1009);
}

TEST_F(WebPlatform, ReadsAFileToItsEndAndCannotSeek) {
  TFile file;
  ASSERT_EQ(OpenFileForReading((Dir + "/file").c_str(), file), 0);
  std::string read;
  char block[2];
  // Five bytes through a block of two arrive as 2, 2 and 1, then 0, which marks the end of the
  // file. The count starts at 1 only to enter the loop.
  for (std::size_t count = 1; count > 0;) {
    ASSERT_EQ(ReadFromFile(file, block, sizeof block, count), 0);
    read.append(block, count);
  }
  EXPECT_EQ(read, "ab\ncd");
  EXPECT_EQ(CloseFile(file), 0);
  RedirectStream(TStream::Input, Open(Dir + "/file", "r"));
  EXPECT_FALSE(CanSeekBack(TStream::Input));
  EXPECT_EQ(SeekBack(TStream::Input, 1), 1029);  // ESPIPE
}

TEST_F(WebPlatform, WritesEveryByte) {
  std::string path = Dir + "/written";
  RedirectStream(TStream::Output, Open(path, "w"));
  ASSERT_EQ(WriteAll(TStream::Output, "12 -7 \r\n", 8), 0);
  TFile file;
  ASSERT_EQ(OpenFileForReading(path.c_str(), file), 0);
  // Twice the eight bytes written, so that a byte too many, such as from a translated line end,
  // would show as well.
  char block[16];
  std::size_t count = 0;
  ASSERT_EQ(ReadFromFile(file, block, sizeof block, count), 0);
  EXPECT_EQ(std::string(block, count), "12 -7 \r\n");
  EXPECT_EQ(CloseFile(file), 0);
}

// The report names the module whose offsets its address gives.
TEST(WebReport, NamesTheModuleOfTheScript) {
  struct TCase {
    const char* Built;
    const char* Named;
  };
  const TCase cases[] = {
      {"morvu_3.js", "morvu_3.wasm"},
      {"morvu_10.js", "morvu_10.wasm"},
      {"plain", "plain"},
      {".js", ".wasm"},
  };
  for (const TCase& c : cases) {
    StartPlatform(c.Built);
    char name[64];
    ExecutableName(name, sizeof name);
    EXPECT_STREQ(name, c.Named);
  }
  StartPlatform("morvu_3.js");
  // "morvu_3.js" without its ending is 7 characters long, which with the terminator fills all 8
  // bytes, so ".wasm" is not appended.
  char small[8];
  ExecutableName(small, sizeof small);
  EXPECT_STREQ(small, "morvu_3");  // cut short, still terminated
}

// The address is only a number here and is never read through; the layer returns it with no load
// address subtracted.
TEST(WebReport, AnAddressIsAlreadyAnOffsetIntoTheModule) {
  EXPECT_EQ(OffsetFromLoadAddress(reinterpret_cast<const void*>(0x13E0)), 0x13E0U);
}

}  // namespace
}  // namespace morvu
