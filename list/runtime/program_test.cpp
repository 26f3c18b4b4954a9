// The failure report's text and the module name it gives.
#include "list/runtime/program.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "list/platform/platform.h"
#include "list/platform/platform_testing.h"
#include "tests/support/descriptors.h"

namespace morvu {
namespace {

// Compares failure reports with their exact expected text and checks how the module name in them
// is found, resolved through links and cut to size. The report tests place the failure at this
// executable's load address plus a chosen offset, so the number printed after "at" is known
// beforehand. The name tests either give ResolvedFileName paths in a temporary directory or set
// the executable path through TExecutablePath, whose destructor passes null so that the setting
// does not outlast its scope.
class EStopped final : public EFailure {
 public:
  EStopped(const char* message, const void* address) : EFailure(address), Message(message) {}
  const char* ClassName() const noexcept override { return "EStopped"; }
  const char* what() const noexcept override { return Message; }

 private:
  const char* Message;
};

// The load address of this test executable, found independently of the runtime.
const char* LoadAddress() {
  // This function's own address lies inside the test executable, so dladdr finds that image and
  // gives its base; a return of 0 means that no image matched.
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<void*>(&LoadAddress), &info), 0);
  return static_cast<const char*>(info.dli_fbase);
}

TEST(FailureReport, ExactText) {
  struct TCase {
    const char* ClassName;
    const char* Message;
    std::size_t Offset;
    const char* Text;
  };
  // Offsets come out as at least eight upper-case hexadecimal digits, so 0xABC reads 00000ABC. A
  // message without a full stop gets one, "Already stopped." gets no second one, and an empty
  // message stays an empty line.
  const TCase cases[] = {
      {"EInOutError", "File not found", 0xABC,
       "Exception EInOutError in module list_test at 00000ABC.\r\nFile not found.\r\n"},
      {"EOutOfMemory", "Out of memory", 0x1F2E3D,
       "Exception EOutOfMemory in module list_test at 001F2E3D.\r\nOut of memory.\r\n"},
      {"EStopped", "Already stopped.", 0x10,
       "Exception EStopped in module list_test at 00000010.\r\nAlready stopped.\r\n"},
      {"EStopped", "", 0, "Exception EStopped in module list_test at 00000000.\r\n\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const void* address = LoadAddress() + c.Offset;
    char report[512];
    std::size_t n = 0;
    // Only EStopped takes its message from the table; the other two are built from a code or an
    // address alone and bring their own text.
    if (std::strcmp(c.ClassName, "EInOutError") == 0) {
      n = FormatFailureReport(EInOutError(kCodeFileNotFound, address), report, sizeof report);
    } else if (std::strcmp(c.ClassName, "EOutOfMemory") == 0) {
      n = FormatFailureReport(EOutOfMemory(address), report, sizeof report);
    } else {
      n = FormatFailureReport(EStopped(c.Message, address), report, sizeof report);
    }
    EXPECT_EQ(std::string(report, n), c.Text);
  }
}

// When the kernel cannot say which file runs, the report names the file the
// started-by name leads to, never a link's own name, and else the build's name.
TEST(ModuleName, FollowsLinksToTheProgramsOwnFile) {
  test::TTempDir dir;
  test::WriteFile(dir.File("morvu_x"), "");
  ASSERT_EQ(symlink(dir.File("morvu_x").c_str(), dir.File("alias3").c_str()), 0);
  // The target is relative and is itself a link, so alias4 takes two steps to reach morvu_x.
  ASSERT_EQ(symlink("alias3", dir.File("alias4").c_str()), 0);
  struct TCase {
    std::string Path;
    const char* Name;
  };
  const TCase cases[] = {
      {dir.File("morvu_x"), "morvu_x"},    {dir.File("alias3"), "morvu_x"},
      {dir.File("alias4"), "morvu_x"},     {dir.Path() + "/./alias4", "morvu_x"},
      {dir.File("missing"), "built_name"}, {"", "built_name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    char name[64];
    ResolvedFileName(c.Path.c_str(), "built_name", name, sizeof name);
    EXPECT_STREQ(name, c.Name);
  }
  char name[64];
  // A null path must give the built name too, just as the empty path does.
  ResolvedFileName(nullptr, "built_name", name, sizeof name);
  EXPECT_STREQ(name, "built_name");
}

struct TExecutablePath {
  explicit TExecutablePath(const std::string& path) { SetExecutablePathForTest(path.c_str()); }
  ~TExecutablePath() { SetExecutablePathForTest(nullptr); }
};

std::string Repeated(const std::string& text, std::size_t times) {
  std::string all;
  for (std::size_t i = 0; i < times; ++i) all += text;
  return all;
}

const std::string kEmoji = "\xf0\x9f\x98\x80";  // U+1F600, 4 bytes

// Linux allows 255 bytes in a name; the report has room for all of them.
TEST(ModuleName, TheLongestNamesAreWhole) {
  // Both names are exactly 255 bytes long: the second is 63 * 4 + 3.
  const std::string names[] = {std::string(255, 'n'), Repeated(kEmoji, 63) + "abc"};
  for (const std::string& file : names) {
    SCOPED_TRACE(file);
    TExecutablePath path("/nowhere/" + file);
    char report[1024];
    std::size_t n = FormatFailureReport(EInOutError(kCodeFileNotFound, LoadAddress() + 0x10),
                                        report, sizeof report);
    EXPECT_EQ(std::string(report, n),
              "Exception EInOutError in module " + file + " at 00000010.\r\nFile not found.\r\n");
  }
}

TEST(ModuleName, CutOnlyBetweenCharacters) {
  TExecutablePath path("/nowhere/" + Repeated(kEmoji, 3));
  // Eleven bytes leave ten for text beside the terminator. Two emoji take 8 and a third would need
  // 12, so it is dropped whole instead of leaving 2 of its bytes.
  char name[11];
  ExecutableName(name, sizeof name);
  EXPECT_EQ(std::string(name), Repeated(kEmoji, 2));
}

TEST(ModuleName, CutToTheRoomGiven) {
  test::TTempDir dir;
  test::WriteFile(dir.File("morvu_x"), "");
  // Room for four characters and the terminator.
  char name[5];
  ResolvedFileName(dir.File("morvu_x").c_str(), "built_name", name, sizeof name);
  EXPECT_STREQ(name, "morv");
}

}  // namespace
}  // namespace morvu
