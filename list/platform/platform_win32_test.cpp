// The Win32 layer's own promises: what it tells a handle is, that bytes pass
// unchanged, how the closing wait's bytes are given back, how the input file
// is shared, and the module name and address of the report.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "list/platform/platform.h"
#include "list/platform/platform_testing.h"
#include "list/runtime/program.h"

namespace morvu {
namespace {

// A fresh folder under the temporary one, removed with its files.
class TFolder {
 public:
  // The process id keeps folders of test runs side by side apart, and the count keeps those of one
  // process apart: in process 1234 the second folder is morvu-1234-2.
  TFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    Path = std::wstring(base) + L"morvu-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(++Count);
    CreateDirectoryW(Path.c_str(), nullptr);
  }
  ~TFolder() {
    // The files go first, as RemoveDirectoryW removes only an empty folder. A test has to close
    // its handles before this runs, for an open file that is not shared for deletion cannot be
    // deleted.
    for (const std::wstring& name : Made) DeleteFileW(name.c_str());
    RemoveDirectoryW(Path.c_str());
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  // The full path as chars, for the layer's own calls. Each UTF-16 unit is cut down to one char,
  // so the path has to be ASCII.
  std::string Narrow(const std::wstring& name) const {
    std::wstring wide = Path + L"\\" + name;
    return std::string(wide.begin(), wide.end());
  }
  // A file holding `bytes`.
  std::string Write(const std::wstring& name, const std::string& bytes) {
    std::wstring path = Path + L"\\" + name;
    // Opened with no sharing, so the handle has to be closed before the return, or the test's next
    // open of the file would be refused.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(h);
    Made.push_back(path);
    return Narrow(name);
  }
  // OPEN_ALWAYS creates a missing file and keeps the content of an existing one. By default the
  // handle shares reading and writing, so a refusal comes from how another handle was opened.
  HANDLE Open(const std::wstring& name, DWORD access,
              DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE) {
    std::wstring path = Path + L"\\" + name;
    HANDLE h = CreateFileW(path.c_str(), access, share, nullptr, OPEN_ALWAYS,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Noted even when the open failed or the name is there already: a second DeleteFileW merely
    // fails, and its result is not looked at.
    Made.push_back(path);
    return h;
  }

  std::wstring Path;

 private:
  static inline int Count = 0;
  std::vector<std::wstring> Made;
};

// Reads from the start, wherever earlier writes left the position, so `h` needs read access. A
// failed read ends the loop just as the end of the file does.
std::string Contents(HANDLE h) {
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  std::string bytes;
  char block[4096];
  DWORD n = 0;
  while (::ReadFile(h, block, sizeof block, &n, nullptr) && n > 0) bytes.append(block, n);
  return bytes;
}

TFile Of(HANDLE h) {
  return TFile{reinterpret_cast<std::intptr_t>(h)};
}

// Standard output on `h` for the scope.
struct TOutputTo {
  explicit TOutputTo(HANDLE h) { RedirectStream(TStream::Output, Of(h)); }
  ~TOutputTo() { RedirectStream(TStream::Output, TFile{}); }
};
// The same for standard input. The handle stays the test's own to close.
struct TInputFrom {
  explicit TInputFrom(HANDLE h) { RedirectStream(TStream::Input, Of(h)); }
  ~TInputFrom() { RedirectStream(TStream::Input, TFile{}); }
};

TEST(StreamKind, TellsWhatEachHandleIs) {
  TFolder folder;
  folder.Write(L"file", "x");
  HANDLE file = folder.Open(L"file", GENERIC_READ);
  // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE directory =
      CreateFileW(folder.Path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  HANDLE null = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  struct TCase {
    const char* Name;
    HANDLE Handle;
    TStreamKind Kind;
  };
  // A null handle is what GetStdHandle returns to a process that has no such standard handle.
  const TCase cases[] = {
      {"file", file, TStreamKind::File},
      {"directory", directory, TStreamKind::Other},
      {"NUL", null, TStreamKind::NullDevice},
      {"pipe", write_end, TStreamKind::Pipe},
      {"NULL handle", nullptr, TStreamKind::Closed},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputTo redirect(c.Handle);
    EXPECT_EQ(StreamKind(TStream::Output), c.Kind);
  }
  for (HANDLE h : {file, directory, null, read_end, write_end}) CloseHandle(h);
}

// CR LF stays two bytes, a lone LF stays one: nothing is translated.
TEST(WriteAll, BytesGoOutAsTheyAre) {
  TFolder folder;
  HANDLE file = folder.Open(L"out", GENERIC_READ | GENERIC_WRITE);
  // The length is given because the text holds a NUL, at which a plain literal would end: 5 + 2 +
  // 1 + 1 + 1 + 1 + 1 + 4 = 16 bytes. The 0x1A is Ctrl-Z, an end of file to the C runtime's text
  // mode, and 0xFF occurs in no valid UTF-8.
  const std::string bytes("1 -2 \r\n\n\r\x1a\0\xff end", 16);
  {
    TOutputTo redirect(file);
    EXPECT_EQ(WriteAll(TStream::Output, bytes.data(), bytes.size()), 0);
  }
  EXPECT_EQ(Contents(file), bytes);
  CloseHandle(file);
}

TEST(ReadSome, AFileGivesBackWhatWasReadPastTheLine) {
  TFolder folder;
  folder.Write(L"in", "line\r\nrest");
  HANDLE file = folder.Open(L"in", GENERIC_READ);
  TInputFrom redirect(file);
  char block[64];
  std::size_t count = 0;
  ASSERT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 0);
  ASSERT_EQ(count, 10U);
  EXPECT_EQ(std::string(block, count), "line\r\nrest");
  ASSERT_TRUE(CanSeekBack(TStream::Input));
  // From position 10 back by 4 to 6, just past the line break, so the next read starts at "rest".
  EXPECT_EQ(SeekBack(TStream::Input, 4), 0);
  ASSERT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 0);
  EXPECT_EQ(std::string(block, count), "rest");
  // The end of a file is no failure: the code is 0 and so is the count.
  ASSERT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 0);
  EXPECT_EQ(count, 0U) << "not at the end";
  CloseHandle(file);
}

TEST(ReadSome, APipeEndsWhenItsWriterHasGoneAndCannotSeek) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  DWORD n = 0;
  // Two bytes fit in the pipe's buffer, so the write returns though nobody is reading yet.
  ASSERT_TRUE(WriteFile(write_end, "ab", 2, &n, nullptr));
  CloseHandle(write_end);
  TInputFrom redirect(read_end);
  EXPECT_FALSE(CanSeekBack(TStream::Input));
  char block[8];
  std::size_t count = 0;
  ASSERT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 0);
  EXPECT_EQ(std::string(block, count), "ab");
  // ReadFile fails with ERROR_BROKEN_PIPE on an empty pipe without a writer; the layer has to turn
  // that into an ordinary end, code 0 and count 0.
  EXPECT_EQ(ReadSome(TStream::Input, block, sizeof block, count), 0);
  EXPECT_EQ(count, 0U);
  CloseHandle(read_end);
}

TEST(OpenFileForReading, OthersMayReadButNotWrite) {
  TFolder folder;
  std::string path = folder.Write(L"morvu_3_inp.txt", "1 2");
  TFile file;
  ASSERT_EQ(OpenFileForReading(path.c_str(), file), 0);
  // This handle shares both reading and writing, so the sharing that the layer asked for decides
  // here and in the open for writing below.
  HANDLE reader = folder.Open(L"morvu_3_inp.txt", GENERIC_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "a second reader is turned away";
  CloseHandle(reader);
  HANDLE writer = folder.Open(L"morvu_3_inp.txt", GENERIC_WRITE);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "a writer got in";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
  char block[8];
  std::size_t count = 0;
  EXPECT_EQ(ReadFromFile(file, block, sizeof block, count), 0);
  EXPECT_EQ(std::string(block, count), "1 2");
  EXPECT_EQ(CloseFile(file), 0);
}

TEST(OpenFileForReading, FailuresGiveTheTablesCodes) {
  TFolder folder;
  folder.Write(L"plain", "1");
  // The writer itself would let others in. The layer's open fails because it does not share
  // writing, which this handle already has.
  HANDLE writer = folder.Open(L"held", GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  struct TCase {
    const char* Name;
    std::string Path;
    int Code;
  };
  // Different system errors meet in one code: a missing folder and a malformed name are both an
  // invalid filename, a folder and a sharing violation are both a denied access.
  const TCase cases[] = {
      {"missing", folder.Narrow(L"missing.txt"), kCodeFileNotFound},
      {"missing folder", folder.Narrow(L"none\\morvu_3_inp.txt"), kCodeInvalidFilename},
      {"a name with a wildcard", folder.Narrow(L"a*b"), kCodeInvalidFilename},
      {"a folder", std::string(folder.Path.begin(), folder.Path.end()), kCodeAccessDenied},
      {"held open for writing", folder.Narrow(L"held"), kCodeAccessDenied},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFile file;
    EXPECT_EQ(OpenFileForReading(c.Path.c_str(), file), c.Code);
  }
  CloseHandle(writer);
}

TEST(Report, ModuleNameWithItsExtensionAndOffsetFromTheImage) {
  char name[64];
  ExecutableName(name, sizeof name);
  EXPECT_STREQ(name, "list_test.exe");
  // Room for four characters and the terminator.
  char cut[5];
  ExecutableName(cut, sizeof cut);
  EXPECT_STREQ(cut, "list");
  // The module handle of the executable is the address it was loaded at, so the expected offset
  // holds wherever the system puts the image. The address is never read.
  const auto* base = reinterpret_cast<const char*>(GetModuleHandleW(nullptr));
  EXPECT_EQ(OffsetFromLoadAddress(base + 0x1234), 0x1234U);
}

std::string Repeated(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Windows allows 255 UTF-16 units in a name, up to 765 bytes in UTF-8, more
// than a Linux file system under Wine can hold: the names are given to the
// layer as the system's path of the executable.
struct TLongName {
  const char* Name;
  std::string File;
};
const std::string kCjk = "\xe5\x90\x8d";        // U+540D, 3 bytes, one unit
const std::string kEmoji = "\xf0\x9f\x98\x80";  // U+1F600, 4 bytes, two units
// Has to stand below kCjk and kEmoji, which are initialized in the order of their definitions. In
// UTF-16 units and UTF-8 bytes the names are 204 and 604, 255 and 757, 254 and 504 long.
const TLongName kLongNames[] = {
    {"200 CJK characters", Repeated(kCjk, 200) + ".exe"},
    {"255 units of CJK", Repeated(kCjk, 251) + ".exe"},
    {"125 emoji", Repeated(kEmoji, 125) + ".exe"},
};

struct TExecutablePath {
  explicit TExecutablePath(const std::string& path) { SetExecutablePathForTest(path.c_str()); }
  ~TExecutablePath() { SetExecutablePathForTest(nullptr); }
};

// An address 0x10 past the load address, which a report shows as 00000010.
const void* InTheImage() {
  return reinterpret_cast<const char*>(GetModuleHandleW(nullptr)) + 0x10;
}

TEST(Report, TheLongestNamesAreWhole) {
  for (const TLongName& c : kLongNames) {
    SCOPED_TRACE(c.Name);
    TExecutablePath path("C:\\morvu\\" + c.File);
    // The longest report here takes 32 + 757 + 13 + 2 + 15 + 2 = 821 bytes, so nothing is cut for
    // want of room.
    static char report[4096];
    std::size_t n =
        FormatFailureReport(EInOutError(kCodeFileNotFound, InTheImage()), report, sizeof report);
    EXPECT_EQ(std::string(report, n),
              "Exception EInOutError in module " + c.File + " at 00000010.\r\nFile not found.\r\n");
  }
}

TEST(Report, ANameIsCutOnlyBetweenCharacters) {
  struct TCase {
    std::string File;
    std::size_t Room;
    std::string Name;
  };
  // One byte of the room goes to the terminator. Room 9 leaves 8 bytes, enough for two characters
  // of 3 but not a third; room 10 leaves 9, just enough for three. Room 12 leaves 11, two emoji of
  // 4 bytes; room 5 leaves 4, too few for "a" and an emoji.
  const TCase cases[] = {
      {Repeated(kCjk, 4), 9, Repeated(kCjk, 2)},
      {Repeated(kCjk, 4), 10, Repeated(kCjk, 3)},
      {Repeated(kEmoji, 4), 12, Repeated(kEmoji, 2)},
      {"a" + kEmoji, 5, "a"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Room);
    TExecutablePath path("C:\\" + c.File);
    char name[32];
    ExecutableName(name, c.Room);
    EXPECT_EQ(std::string(name), c.Name);
  }
}

// Through the whole report, to a file: nothing of the name is lost, and the
// address and message follow it.
TEST(Report, TheLongestNamesReachStandardError) {
  TFolder folder;
  for (const TLongName& c : kLongNames) {
    SCOPED_TRACE(c.Name);
    HANDLE file = folder.Open(L"err", GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Empties the file, whose position is 0 after the open. Otherwise the third report, shorter
    // than the second, would leave the end of that one behind it and the tail would be compared
    // with the wrong bytes.
    SetEndOfFile(file);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, file);
    int status = 0;
    {
      TExecutablePath path("C:\\morvu\\" + c.File);
      // The body throws before RunProgram gets to CloseStandardOutput, so the tests keep their
      // standard output.
      status = RunProgram([] { throw EInOutError(kCodeFileNotFound, InTheImage()); }, "x.exe");
    }
    // The process's handle and the layer's stream are both put back before the file is closed, and
    // before a failed check could leave the test.
    SetStdHandle(STD_ERROR_HANDLE, saved);
    RedirectStream(TStream::Error, TFile{});
    EXPECT_EQ(status, 1);
    std::string err = Contents(file);
    CloseHandle(file);
    // The name between head and tail is not compared, as the console's code page may lack its
    // characters. Head and tail are ASCII; the last line break is the blank line that
    // ReportFailure adds.
    const std::string head = "Exception EInOutError in module ";
    const std::string tail = ".exe at 00000010.\r\nFile not found.\r\n\r\n";
    // Also keeps the subtraction for the tail from wrapping below zero.
    ASSERT_GT(err.size(), head.size() + tail.size()) << err;
    EXPECT_EQ(err.substr(0, head.size()), head);
    EXPECT_EQ(err.substr(err.size() - tail.size()), tail);
  }
}

// Standard error of the tests is no console, so the report is in the OEM
// code page: "é" in UTF-8 becomes that page's one byte for it.
TEST(Report, TextInTheOemCodePage) {
  char out[16];
  std::size_t n = ConsoleText("a\xc3\xa9\r\n", 5, out, sizeof out);
  wchar_t e_acute = 0xE9;
  char expected = 0;
  // The system is asked for the byte because it depends on the machine's page: 0x82 in code pages
  // 437 and 850, for example. The five bytes given thus become four.
  ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, &e_acute, 1, &expected, 1, nullptr, nullptr), 1);
  EXPECT_EQ(std::string(out, n), std::string("a") + expected + "\r\n");
}

// The unit of the reading is left open, so just the order of two readings is checked.
TEST(ClockReading, MovesOn) {
  std::uint64_t first = ClockReading();
  Sleep(2);
  EXPECT_GT(ClockReading(), first);
}

}  // namespace
}  // namespace morvu
