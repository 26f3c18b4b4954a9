#include "list/platform.h"

#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace morvu {

namespace {

constexpr int kStreamCount = 3;
// Each stream's own handle, in the order of TStream.
constexpr int kOwnHandles[kStreamCount] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

struct TStreams {
  int Handles[kStreamCount] = {kOwnHandles[0], kOwnHandles[1], kOwnHandles[2]};
  bool ClosedAtStart[kStreamCount] = {};
};

TStreams streams;
const char* program_name = "?";

int Index(TStream stream) noexcept {
  return static_cast<int>(stream);
}

int HandleOf(TStream stream) noexcept {
  return streams.Handles[Index(stream)];
}

int HandleOf(TFile file) noexcept {
  return static_cast<int>(file.Handle);
}

// The device that discards what it is given, as every Linux system numbers it.
bool IsNullDevice(dev_t device) noexcept {
  return major(device) == 1 && minor(device) == 3;
}

int Read(int handle, char* data, std::size_t size, std::size_t& count) noexcept {
  count = 0;
  for (;;) {
    ssize_t n = read(handle, data, size);
    if (n >= 0) {
      count = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return CodeFromErrno(errno);
  }
}

// An interrupted close has released the handle already on Linux; closing it
// again could close a handle opened meanwhile.
int Close(int handle) noexcept {
  if (close(handle) == 0 || errno == EINTR) return 0;
  return CodeFromErrno(errno);
}

void CopyBaseName(const char* path, char* out, std::size_t size) noexcept {
  if (size == 0) return;
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  std::size_t len = std::strlen(base);
  if (len >= size) len = size - 1;
  std::memcpy(out, base, len);
  out[len] = '\0';
}

}  // namespace

int CodeFromErrno(int err) noexcept {
  for (const TErrorEntry& entry : kErrorTable) {
    for (const TSystemCause& cause : entry.LinuxCauses) {
      if (cause.Number == err) return entry.Code;
    }
  }
  return kSystemCodeBase + err;
}

void StartPlatform(const char* name) noexcept {
  program_name = name;
  // A vanished reader then shows as EPIPE at the write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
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
      return CodeFromErrno(errno);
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
  return Read(HandleOf(stream), data, size, count);
}

bool CanSeekBack(TStream stream) noexcept {
  return lseek(HandleOf(stream), 0, SEEK_CUR) != -1;
}

int SeekBack(TStream stream, std::size_t count) noexcept {
  if (lseek(HandleOf(stream), -static_cast<off_t>(count), SEEK_CUR) == -1) {
    return CodeFromErrno(errno);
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
    if (errno != EINTR) return CodeFromErrno(errno);
  }
}

int ReadFile(TFile file, char* data, std::size_t size, std::size_t& count) noexcept {
  return Read(HandleOf(file), data, size, count);
}

int CloseFile(TFile file) noexcept {
  return Close(HandleOf(file));
}

void ResolvedFileName(const char* path, const char* fallback, char* out,
                      std::size_t size) noexcept {
  // With a buffer of its own, realpath allocates nothing.
  char resolved[PATH_MAX];
  CopyBaseName(path != nullptr && realpath(path, resolved) != nullptr ? resolved : fallback, out,
               size);
}

void ExecutableName(char* out, std::size_t size) noexcept {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
    CopyBaseName(path, out, size);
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
  std::size_t n = size < out_size ? size : out_size;
  std::memcpy(out, text, n);
  return n;
}

std::uint64_t ClockReading() noexcept {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

void RedirectStream(TStream stream, TFile file) noexcept {
  int index = Index(stream);
  streams.Handles[index] = file.Handle >= 0 ? HandleOf(file) : kOwnHandles[index];
  streams.ClosedAtStart[index] = false;
}

}  // namespace morvu
