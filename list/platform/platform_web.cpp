// The platform layer of WebAssembly. Its system is the host script that
// starts the module (list/platform/platform_web.js): under Node.js the process's own
// descriptors through Node's fs, in the page a console and a file system of
// the page's own. The host answers with emscripten's errno values, which are
// not Linux's; the report gives the Linux code for each, so that a failure
// reads the same as on Linux.
#include <cerrno>
#include <chrono>
#include <cstring>

#include "list/platform/platform.h"

extern "C" {
// Each returns a count or 0 on success, or minus an errno value on failure.
int morvu_web_stream_kind(int handle);
int morvu_web_write(int handle, const char* data, std::size_t size);
// May wait for the person at the page: the module's only suspending call.
int morvu_web_read(int handle, char* data, std::size_t size);
int morvu_web_open(const char* name);
int morvu_web_close(int handle);
}

namespace morvu {

namespace {

constexpr int kStreamCount = 3;
constexpr int kOwnHandles[kStreamCount] = {0, 1, 2};
int handles[kStreamCount] = {0, 1, 2};
const char* program_name = "?";

int HandleOf(TStream stream) noexcept {
  return handles[static_cast<int>(stream)];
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
  return answer < 0 ? CodeFromErrno(-answer) : 0;
}

}  // namespace

int CodeFromErrno(int err) noexcept {
  for (const TErrorEntry& entry : kErrorTable) {
    for (const TSystemCause& cause : entry.LinuxCauses) {
      if (cause.Number == err) return entry.Code;
    }
  }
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
    if (n < 0) return CodeFromErrno(-n);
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
  return CodeFromErrno(-n);
}

// The host has no seek: the closing wait reads byte by byte, which leaves
// every byte past its line in place all the same.
bool CanSeekBack(TStream) noexcept {
  return false;
}

int SeekBack(TStream, std::size_t) noexcept {
  return CodeFromErrno(ESPIPE);
}

int CloseStream(TStream stream) noexcept {
  return Result(morvu_web_close(HandleOf(stream)));
}

int OpenFileForReading(const char* name, TFile& file) noexcept {
  int handle = morvu_web_open(name);
  if (handle < 0) return CodeFromErrno(-handle);
  file.Handle = handle;
  return 0;
}

int ReadFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  int n = morvu_web_read(static_cast<int>(file.Handle), data, size);
  if (n < 0) return CodeFromErrno(-n);
  count = static_cast<std::size_t>(n);
  return 0;
}

int CloseFile(TFile file) noexcept {
  return Result(morvu_web_close(static_cast<int>(file.Handle)));
}

namespace {
void CopyText(const char* text, std::size_t length, char* out, std::size_t size) noexcept {
  if (size == 0) return;
  if (length >= size) length = size - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}
}  // namespace

// The build names the script that loads the module; the report names the
// module, whose code its address is an offset into.
void ExecutableName(char* out, std::size_t size) noexcept {
  std::size_t length = std::strlen(program_name);
  constexpr char kScript[] = ".js";
  constexpr std::size_t kScriptLength = sizeof kScript - 1;
  if (length < kScriptLength || std::strcmp(program_name + length - kScriptLength, kScript) != 0) {
    return CopyText(program_name, length, out, size);
  }
  length -= kScriptLength;
  CopyText(program_name, length, out, size);
  if (length + 1 < size) CopyText(".wasm", 5, out + length, size - length);
}

// A code address here is already an offset into the module's file: the
// position the engine gives for the call in its stack trace.
std::size_t OffsetFromLoadAddress(const void* address) noexcept {
  return reinterpret_cast<std::uintptr_t>(address);
}

// Both hosts take the bytes as they are.
std::size_t ConsoleText(const char* text, std::size_t size, char* out,
                        std::size_t out_size) noexcept {
  std::size_t n = size < out_size ? size : out_size;
  std::memcpy(out, text, n);
  return n;
}

std::uint64_t ClockReading() noexcept {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

void RedirectStream(TStream stream, TFile file) noexcept {
  int index = static_cast<int>(stream);
  handles[index] = file.Handle >= 0 ? static_cast<int>(file.Handle) : kOwnHandles[index];
}

}  // namespace morvu
