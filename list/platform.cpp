/*
 * Wraps the Linux calls behind the standard streams, the failure codes and the running
 * executable's name and offsets. StartPlatform has to run before other files are opened: it fills
 * the free numbers among 0 to 2 and marks them in closed_at_start, which KindOf consults through
 * WasClosedAtStart. WriteAll and ReadSome retry after a signal and return bare errno values,
 * positive from the first and negated from the second, in the form CodeFromErrno takes once the
 * sign is dropped.
 */
#include "list/platform.h"

#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

namespace morvu {

int CodeFromErrno(int err) noexcept {
  switch (err) {
    case ENOENT:
      return kCodeFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kCodeInvalidFilename;
    case EMFILE:
    case ENFILE:
      return kCodeTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
      return kCodeAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kCodeDiskFull;
    default:
      return kSystemCodeBase + err;
  }
}

FdKind KindOf(int fd) noexcept {
  // Has to precede fstat, which would see the /dev/null put there by StartPlatform and answer
  // Device.
  if (WasClosedAtStart(fd)) return FdKind::Closed;
  struct stat st;
  if (fstat(fd, &st) != 0) return FdKind::Closed;
  if (S_ISCHR(st.st_mode)) return FdKind::Device;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) return FdKind::File;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FdKind::Pipe;
  return FdKind::Other;
}

namespace {
bool closed_at_start[3];
}

void StartPlatform() noexcept {
  std::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd < 3; ++fd) {
    // Going upwards matters: by the time 2 is tested, 0 and 1 are taken.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      closed_at_start[fd] = true;
      // open() takes the lowest free number, which is this one.
      open("/dev/null", O_RDWR);
    }
  }
}

bool WasClosedAtStart(int fd) noexcept {
  return fd >= 0 && fd < 3 && closed_at_start[fd];
}

int WriteAll(int fd, const char* data, std::size_t size) noexcept {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part: 4 of 10 bytes leaves 6, starting at data + 4.
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

ssize_t ReadSome(int fd, char* data, std::size_t size) noexcept {
  for (;;) {
    ssize_t n = read(fd, data, size);
    if (n >= 0 || errno != EINTR) return n < 0 ? -errno : n;
  }
}

void ExecutableName(char* out, std::size_t size) noexcept {
  if (size == 0) return;
  char path[4096];
  // readlink adds no terminator, so one byte is kept back for it.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) {
    path[n] = '\0';
  } else {
    // Without /proc, the name passed to execve is the best the kernel offers.
    const char* fn = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
    std::strncpy(path, fn != nullptr ? fn : "?", sizeof path - 1);
    path[sizeof path - 1] = '\0';
  }
  const char* slash = std::strrchr(path, '/');
  const char* base = slash != nullptr ? slash + 1 : path;
  std::size_t len = std::strlen(base);
  // With size 8, a name of 9 characters keeps 7 and the terminator.
  if (len >= size) len = size - 1;
  std::memcpy(out, base, len);
  out[len] = '\0';
}

std::size_t OffsetFromLoadAddress(const void* address) noexcept {
  // The first object dl_iterate_phdr reports is the executable itself.
  ElfW(Addr) base = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        *static_cast<ElfW(Addr)*>(data) = info->dlpi_addr;
        // Nonzero ends the walk after the first object.
        return 1;
      },
      &base);
  return reinterpret_cast<std::uintptr_t>(address) - base;
}

}  // namespace morvu
