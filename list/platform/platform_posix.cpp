#include "list/platform/platform.h"
#include "list/platform/platform_layers.h"
#include "list/platform/platform_testing.h"

#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace morvu {

namespace {

using layer::CopyNarrow;
using layer::Index;
using layer::kStreamCount;

// Each stream's own handle, in the order of TStream.
constexpr int kOwnHandles[kStreamCount] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

layer::TStreams<int> streams{{kOwnHandles[0], kOwnHandles[1], kOwnHandles[2]}};
const char* program_name = "?";

int HandleOf(TStream stream) noexcept {
  return streams.Of(stream);
}

int HandleOf(TFile file) noexcept {
  return layer::HandleOf<int>(file);
}

// The device that discards what it is given, as every Linux system numbers it.
bool IsNullDevice(dev_t device) noexcept {
  return major(device) == 1 && minor(device) == 3;
}

// A descriptor left non-blocking by whoever shares it answers EAGAIN when it
// is not ready; waiting for it here keeps its flags, which are not ours.
// Returns 0 to try again, or the code of poll's failure.
int AwaitReady(int handle, short events) noexcept {
  pollfd ready{handle, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return CodeFromSystemError(errno);
  }
  return 0;
}

bool NotReady(int err) noexcept {
  return err == EAGAIN || err == EWOULDBLOCK;
}

int Read(int handle, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  for (;;) {
    ssize_t n = read(handle, data, size);
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno == EINTR) continue;
    if (!NotReady(errno)) return CodeFromSystemError(errno);
    if (int code = AwaitReady(handle, POLLIN)) return code;
  }
}

// A terminal whose other side has gone (its window closed) fails the read
// that waits on it with EIO and reports a hang-up from then on.
bool HungUpTerminal(int handle) noexcept {
  struct stat st {};
  if (fstat(handle, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  pollfd state{handle, POLLIN, 0};
  return poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
}

// An interrupted close has released the handle already on Linux; closing it
// again could close a handle opened meanwhile.
int Close(int handle) noexcept {
  if (close(handle) == 0 || errno == EINTR) return 0;
  return CodeFromSystemError(errno);
}

void CopyBaseName(const char* path, char* out, std::size_t size) noexcept {
  const char* slash = std::strrchr(path, '/');
  CopyNarrow(slash != nullptr ? slash + 1 : path, out, size);
}

}  // namespace

int CodeFromSystemError(int err) noexcept {
  if (int code = layer::TableCode(&TErrorEntry::LinuxCauses, err)) return code;
  return kSystemCodeBase + err;
}

void StartPlatform(const char* name) noexcept {
  program_name = name;
  // A vanished reader then shows as EPIPE at the write, and a file that may
  // grow no further as EFBIG, each reported, not as a signal that kills.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  for (int index = 0; index < kStreamCount; ++index) {
    if (fcntl(kOwnHandles[index], F_GETFD) == -1 && errno == EBADF) {
      streams.ClosedAtStart[index] = true;
      // Fills the number (open takes the lowest free one) so that no file the
      // program opens can pose as a standard stream. Unchecked: should it fail,
      // the flag above still makes the stream count as closed, and there is no
      // stream yet to report on.
      open("/dev/null", O_RDWR);
    }
  }
}

TStreamKind StreamKind(TStream stream) noexcept {
  if (streams.ClosedAtStart[Index(stream)]) return TStreamKind::Closed;
  struct stat st {};
  if (fstat(HandleOf(stream), &st) != 0) {
    return errno == EBADF ? TStreamKind::Closed : TStreamKind::Unknown;
  }
  if (S_ISCHR(st.st_mode)) {
    return IsNullDevice(st.st_rdev) ? TStreamKind::NullDevice : TStreamKind::Device;
  }
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return TStreamKind::File;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return TStreamKind::Pipe;
  return TStreamKind::Other;
}

int WriteAll(TStream stream, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    ssize_t n = write(HandleOf(stream), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!NotReady(errno)) return CodeFromSystemError(errno);
      if (int code = AwaitReady(HandleOf(stream), POLLOUT)) return code;
      continue;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

void WriteUnchecked(TStream stream, const char* data, std::size_t size) noexcept {
  [[maybe_unused]] ssize_t n = write(HandleOf(stream), data, size);
}

int ReadSome(TStream stream, char* data, std::size_t size, std::size_t& count) noexcept {
  int code = Read(HandleOf(stream), data, size, count);
  // Nobody can type on a terminal that has gone: that is the end of its input.
  if (code == CodeFromSystemError(EIO) && HungUpTerminal(HandleOf(stream))) return 0;
  return code;
}

bool CanSeekBack(TStream stream) noexcept {
  return lseek(HandleOf(stream), 0, SEEK_CUR) != -1;
}

int SeekBack(TStream stream, std::size_t count) noexcept {
  if (lseek(HandleOf(stream), -static_cast<off_t>(count), SEEK_CUR) == -1) {
    return CodeFromSystemError(errno);
  }
  return 0;
}

int CloseStream(TStream stream) noexcept {
  return Close(HandleOf(stream));
}

int OpenFileForReading(const char* name, TFile& file) noexcept {
  for (;;) {
    int handle = open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (handle >= 0) {
      file.Handle = handle;
      return 0;
    }
    if (errno != EINTR) return CodeFromSystemError(errno);
  }
}

int ReadFromFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept {
  return Read(HandleOf(file), data, size, count);
}

int CloseFile(TFile file) noexcept {
  return Close(HandleOf(file));
}

int RegularFileSize(const char* name, std::uint64_t& size) noexcept {
  struct stat st;
  if (stat(name, &st) != 0) return CodeFromSystemError(errno);
  if (!S_ISREG(st.st_mode)) return kNotARegularFile;
  size = static_cast<std::uint64_t>(st.st_size);
  return 0;
}

namespace {
// Static, like every buffer of the report, so that a failure can be reported
// on the smallest stack.
char path_buffer[PATH_MAX];
}  // namespace

void ResolvedFileName(const char* path, const char* fallback, char* out,
                      std::size_t size) noexcept {
  if (path == nullptr) return CopyBaseName(fallback, out, size);
  // With a buffer of its own, realpath allocates nothing.
  if (realpath(path, path_buffer) != nullptr) return CopyBaseName(path_buffer, out, size);
  // realpath fails on a path longer than PATH_MAX once resolved, from a deep
  // directory, say; a path whose last part is no link names the file itself.
  struct stat st {};
  CopyBaseName(lstat(path, &st) == 0 && !S_ISLNK(st.st_mode) ? path : fallback, out, size);
}

namespace {
// The kernel marks the link of an executable whose file was removed while it
// runs with this suffix; a file may also really be named so.
constexpr char kDeletedSuffix[] = " (deleted)";

void StripDeletedSuffix(char* path, std::size_t& length) noexcept {
  constexpr std::size_t kSuffixLength = sizeof kDeletedSuffix - 1;
  if (length <= kSuffixLength || std::strcmp(path + length - kSuffixLength, kDeletedSuffix) != 0)
    return;
  struct stat named {};
  struct stat running {};
  if (stat(path, &named) == 0 && stat("/proc/self/exe", &running) == 0 &&
      named.st_dev == running.st_dev && named.st_ino == running.st_ino) {
    return;
  }
  length -= kSuffixLength;
  path[length] = '\0';
}
}  // namespace

namespace {
char test_path[PATH_MAX];
}  // namespace

void SetExecutablePathForTest(const char* path) noexcept {
  test_path[0] = '\0';
  if (path != nullptr) CopyNarrow(path, test_path, sizeof test_path);
}

void ExecutableName(char* out, std::size_t size) noexcept {
  ssize_t n = 0;
  if (test_path[0] != '\0') {
    std::memcpy(path_buffer, test_path, sizeof test_path);
    n = static_cast<ssize_t>(std::strlen(path_buffer));
  } else {
    n = readlink("/proc/self/exe", path_buffer, sizeof path_buffer - 1);
  }
  if (n > 0) {
    auto length = static_cast<std::size_t>(n);
    path_buffer[length] = '\0';
    StripDeletedSuffix(path_buffer, length);
    CopyBaseName(path_buffer, out, size);
    return;
  }
  // The name passed to execve may be a symbolic link, whose own name is not
  // the program's; when even that leads nowhere, the build's name is the best.
  // The auxiliary vector hands the name's address over as an integer.
  const auto* started_by = reinterpret_cast<const char*>(  // NOLINT(performance-no-int-to-ptr)
      getauxval(AT_EXECFN));
  ResolvedFileName(started_by, program_name, out, size);
}

std::size_t OffsetFromLoadAddress(const void* address) noexcept {
  // The first object dl_iterate_phdr reports is the executable itself.
  ElfW(Addr) base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        *static_cast<ElfW(Addr)*>(data) = info->dlpi_addr;
        return 1;
      },
      &base);
  return reinterpret_cast<std::uintptr_t>(address) - base;
}

// Linux terminals take the bytes as they are.
std::size_t ConsoleText(const char* text, std::size_t size, char* out,
                        std::size_t out_size) noexcept {
  return layer::CopyAsItIs(text, size, out, out_size);
}

std::uint64_t ClockReading() noexcept {
  return layer::HighResolutionReading();
}

void RedirectStream(TStream stream, TFile file) noexcept {
  int index = Index(stream);
  streams.Handles[index] = file.Handle >= 0 ? HandleOf(file) : kOwnHandles[index];
  streams.ClosedAtStart[index] = false;
}

}  // namespace morvu
