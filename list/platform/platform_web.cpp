// The platform layer of WebAssembly. Its system is the host script that
// starts the module (list/platform/platform_web.js): under Node.js the process's own
// descriptors through Node's fs, in the page a console and a file system of
// the page's own. The host answers with emscripten's errno values, which are
// not Linux's; the report gives the Linux code for each, so that a failure
// reads the same as on Linux.
#include <cerrno>
#include <cstring>

#include "list/platform/platform.h"
#include "list/platform/platform_layers.h"
#include "list/platform/platform_testing.h"

extern "C" {
// Each returns a count or 0 on success, or minus an errno value on failure.
int morvu_web_stream_kind(int handle);
int morvu_web_write(int handle, const char* data, std::size_t size);
// May wait for the person at the page: the module's only suspending call.
int morvu_web_read(int handle, char* data, std::size_t size);
int morvu_web_open(const char* name);
int morvu_web_close(int handle);
double morvu_web_file_size(const char* name);
// 1 with the host's fixed reading of the clock in *reading, so that a page
// can repeat a run of random values; 0 when the host has none.
int morvu_web_clock(std::uint64_t* reading);
}

namespace morvu {

namespace {

using layer::CopyNarrow;
using layer::Index;
using layer::kStreamCount;

constexpr int kOwnHandles[kStreamCount] = {0, 1, 2};
layer::TStreams<int> streams{{kOwnHandles[0], kOwnHandles[1], kOwnHandles[2]}};
const char* program_name = "?";

int HandleOf(TStream stream) noexcept {
  return streams.Of(stream);
}

// Linux's number of each errno value the host can give that the table does not
// list, for the report's 1000 + number.
struct TLinuxNumber {
  int Own;
  int Linux;
};
constexpr TLinuxNumber kLinuxNumbers[] = {
    {EPERM, 1},    {ENOENT, 2},     {EINTR, 4},        {EIO, 5},        {ENXIO, 6},
    {EBADF, 9},    {EAGAIN, 11},    {ENOMEM, 12},      {EACCES, 13},    {EBUSY, 16},
    {EEXIST, 17},  {ENODEV, 19},    {ENOTDIR, 20},     {EISDIR, 21},    {EINVAL, 22},
    {ENFILE, 23},  {EMFILE, 24},    {ENOTTY, 25},      {ETXTBSY, 26},   {EFBIG, 27},
    {ENOSPC, 28},  {ESPIPE, 29},    {EROFS, 30},       {EPIPE, 32},     {ENAMETOOLONG, 36},
    {ELOOP, 40},   {EOVERFLOW, 75}, {ECONNRESET, 104}, {ENOTCONN, 107}, {ETIMEDOUT, 110},
    {EDQUOT, 122},
};

int Result(int answer) noexcept {
  return answer < 0 ? CodeFromSystemError(-answer) : 0;
}

}  // namespace

int CodeFromSystemError(int err) noexcept {
  if (int code = layer::TableCode(&TErrorEntry::LinuxCauses, err)) return code;
  for (const TLinuxNumber& number : kLinuxNumbers) {
    if (number.Own == err) return kSystemCodeBase + number.Linux;
  }
  // A value Linux has no name for: EIO is what a Linux driver would say.
  return kSystemCodeBase + 5;
}

void StartPlatform(const char* name) noexcept {
  program_name = name;
}

TStreamKind StreamKind(TStream stream) noexcept {
  return static_cast<TStreamKind>(morvu_web_stream_kind(HandleOf(stream)));
}

int WriteAll(TStream stream, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    int n = morvu_web_write(HandleOf(stream), data, size);
    if (n < 0) return CodeFromSystemError(-n);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

void WriteUnchecked(TStream stream, const char* data, std::size_t size) noexcept {
  morvu_web_write(HandleOf(stream), data, size);
}

int ReadSome(TStream stream, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  int n = morvu_web_read(HandleOf(stream), data, size);
  if (n >= 0) {
    count = static_cast<std::size_t>(n);
    return 0;
  }
  // Node.js cannot poll a terminal for its hang-up, after which every read
  // fails with EIO; nobody can type on a terminal that has gone.
  if (-n == EIO && StreamKind(stream) == TStreamKind::Device) return 0;
  return CodeFromSystemError(-n);
}

// The host has no seek: the closing wait reads byte by byte, which leaves
// every byte past its line in place all the same.
bool CanSeekBack(TStream) noexcept {
  return false;
}

int SeekBack(TStream, std::size_t) noexcept {
  return CodeFromSystemError(ESPIPE);
}

int CloseStream(TStream stream) noexcept {
  return Result(morvu_web_close(HandleOf(stream)));
}

int OpenFileForReading(const char* name, TFile& file) noexcept {
  int handle = morvu_web_open(name);
  if (handle < 0) return CodeFromSystemError(-handle);
  file.Handle = handle;
  return 0;
}

int ReadFromFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  int n = morvu_web_read(static_cast<int>(file.Handle), data, size);
  if (n < 0) return CodeFromSystemError(-n);
  count = static_cast<std::size_t>(n);
  return 0;
}

int CloseFile(TFile file) noexcept {
  return Result(morvu_web_close(static_cast<int>(file.Handle)));
}

int RegularFileSize(const char* name, std::uint64_t& size) noexcept {
  const double bytes = morvu_web_file_size(name);
  if (bytes < 0) return kNotARegularFile;
  size = static_cast<std::uint64_t>(bytes);
  return 0;
}

// The build names the script that loads the module; the report names the
// module, whose code its address is an offset into.
void ExecutableName(char* out, std::size_t size) noexcept {
  std::size_t length = std::strlen(program_name);
  constexpr char kScript[] = ".js";
  constexpr std::size_t kScriptLength = sizeof kScript - 1;
  if (length < kScriptLength || std::strcmp(program_name + length - kScriptLength, kScript) != 0) {
    return CopyNarrow(program_name, length, out, size);
  }
  length -= kScriptLength;
  CopyNarrow(program_name, length, out, size);
  if (length + 1 < size) CopyNarrow(".wasm", out + length, size - length);
}

// A code address here is already an offset into the module's file: the
// position the engine gives for the call in its stack trace.
std::size_t OffsetFromLoadAddress(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address);
}

// Both hosts take the bytes as they are.
std::size_t ConsoleText(const char* text, std::size_t size, char* out,
                        std::size_t out_size) noexcept {
  return layer::CopyAsItIs(text, size, out, out_size);
}

std::uint64_t ClockReading() noexcept {
  std::uint64_t fixed = 0;
  if (morvu_web_clock(&fixed) != 0) return fixed;
  return layer::HighResolutionReading();
}

void RedirectStream(TStream stream, TFile file) noexcept {
  int index = Index(stream);
  streams.Handles[index] = file.Handle >= 0 ? layer::HandleOf<int>(file) : kOwnHandles[index];
}

}  // namespace morvu
