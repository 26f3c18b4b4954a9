/*
 * Wraps the POSIX calls that tests need for descriptors, pipes, terminals and files. Each
 * descriptor opened here is marked close-on-exec and handed back in an owner that closes it. The
 * set-up calls that are checked report failure through Fail, which reads errno, so it has to run
 * before another call can change it.
 */
#include "tests/support/descriptors.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace morvu::test {

void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

TUniqueFd& TUniqueFd::operator=(TUniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and leave -1.
  if (this != &other) {
    Reset();
    Fd = other.Release();
  }
  return *this;
}

int TUniqueFd::Release() {
  int fd = Fd;
  Fd = -1;
  return fd;
}

void TUniqueFd::Reset() {
  if (Fd >= 0) close(Fd);
  Fd = -1;
}

TPipeEnds MakePipe() {
  int fds[2];
  // Close-on-exec keeps stray copies out of spawned programs; an inherited write end would hold
  // back the reader's end of input.
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
  return {TUniqueFd(fds[0]), TUniqueFd(fds[1])};
}

TTerminal OpenTerminal() {
  int leader = -1;
  int follower = -1;
  if (openpty(&leader, &follower, nullptr, nullptr, nullptr) != 0) Fail("openpty");
  fcntl(leader, F_SETFD, FD_CLOEXEC);
  fcntl(follower, F_SETFD, FD_CLOEXEC);
  termios mode;
  tcgetattr(follower, &mode);
  // With output processing on, the terminal could turn a written LF into CR LF before the leader
  // reads it.
  mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
  mode.c_lflag &= static_cast<tcflag_t>(~ECHO);
  tcsetattr(follower, TCSANOW, &mode);
  return {TUniqueFd(leader), TUniqueFd(follower)};
}

TTempDir::TTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvu-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  PathText = pattern;
}

TTempDir::~TTempDir() {
  std::error_code ignored;
  // A test may have taken the owner's rights away; give them back first.
  std::filesystem::permissions(PathText, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(PathText, ignored);
}

void TTempDir::OpenToEveryone() const {
  if (chmod(PathText.c_str(), 0755) != 0) Fail("chmod " + PathText);
}

std::string ReadFile(const std::string& path) {
  TUniqueFd fd = OpenFile(path, O_RDONLY);
  std::string bytes;
  char block[65536];
  for (;;) {
    ssize_t n = read(fd.Get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("read " + path);
    if (n == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

void WriteAllOf(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("write " + what);
    // A write may take only part: if 4 of 10 bytes go out, the next round sends the other 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void WriteFile(const std::string& path, std::string_view bytes) {
  TUniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  WriteAllOf(fd.Get(), bytes, path);
}

TUniqueFd OpenFile(const std::string& path, int flags, int mode) {
  // The mode matters only when the call creates the file, and the umask still narrows it.
  int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) Fail("open " + path);
  return TUniqueFd(fd);
}

TUniqueFd CreateFile(const std::string& path) {
  return OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC);
}

std::string ReadAvailable(int fd, int quiet_ms) {
  std::string bytes;
  char block[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, quiet_ms);
    if (ready < 0 && errno == EINTR) continue;
    // Zero means quiet_ms passed in silence. The wait starts anew after each read, so it bounds
    // the gap between bytes, not the total time.
    if (ready <= 0) return bytes;
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    // A terminal whose last follower closed reads EIO: that is its end.
    if (n <= 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

}  // namespace morvu::test
