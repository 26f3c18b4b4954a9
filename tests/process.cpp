#include "tests/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <thread>

namespace morvu::test {

namespace {
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

PipeEnds MakePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Fail("pipe2");
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

Terminal OpenTerminal() {
  int leader = -1;
  int follower = -1;
  if (openpty(&leader, &follower, nullptr, nullptr, nullptr) != 0) Fail("openpty");
  fcntl(leader, F_SETFD, FD_CLOEXEC);
  fcntl(follower, F_SETFD, FD_CLOEXEC);
  // Raw bytes both ways, so the test sees exactly what the program wrote.
  termios mode;
  tcgetattr(follower, &mode);
  mode.c_oflag &= static_cast<tcflag_t>(~OPOST);
  mode.c_lflag &= static_cast<tcflag_t>(~ECHO);
  tcsetattr(follower, TCSANOW, &mode);
  return {UniqueFd(leader), UniqueFd(follower)};
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morvu-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken the owner's rights away; give them back first.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::string& path) {
  UniqueFd fd = OpenFile(path, O_RDONLY);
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

void WriteFile(const std::string& path, std::string_view bytes) {
  UniqueFd fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  while (!bytes.empty()) {
    ssize_t n = write(fd.Get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("write " + path);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

UniqueFd OpenFile(const std::string& path, int flags, int mode) {
  int fd = open(path.c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) Fail("open " + path);
  return UniqueFd(fd);
}

std::string ReadAvailable(int fd, int timeout_ms) {
  std::string bytes;
  char block[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return bytes;
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    // A terminal whose last follower closed reads EIO: that is its end.
    if (n <= 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(n));
  }
}

pid_t Spawn(const Launch& launch) {
  pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid > 0) return pid;
  // The child: from here on only exec or _exit.
  const Stream* streams[3] = {&launch.in, &launch.out, &launch.err};
  // Move every given descriptor above 2 first, so one dup2 cannot clobber another.
  int moved[3] = {-1, -1, -1};
  for (int i = 0; i < 3; ++i) {
    if (streams[i]->kind == Stream::Kind::Use) moved[i] = fcntl(streams[i]->fd, F_DUPFD_CLOEXEC, 3);
  }
  for (int i = 0; i < 3; ++i) {
    if (streams[i]->kind == Stream::Kind::Closed) close(i);
    if (streams[i]->kind == Stream::Kind::Use) dup2(moved[i], i);
  }
  if (!launch.cwd.empty() && chdir(launch.cwd.c_str()) != 0) _exit(126);
  if (launch.before_exec) launch.before_exec();
  char* argv[] = {const_cast<char*>(launch.program.c_str()), nullptr};
  execv(launch.program.c_str(), argv);
  _exit(127);
}

int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

int WaitExitFor(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno != EINTR) Fail("waitpid");
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int WaitExitOrKill(pid_t pid, int timeout_ms) {
  int status = WaitExitFor(pid, timeout_ms);
  if (status == -1) {
    kill(pid, SIGKILL);
    WaitExit(pid);
  }
  return status;
}

std::string ProgramPath(std::string_view name) {
  return std::string(MORVU_BIN_DIR) + "/" + std::string(name);
}

Outcome RunWithFiles(std::string_view program, std::string_view input, const std::string& cwd,
                     std::function<void()> before_exec) {
  TempDir io;
  WriteFile(io.File("in"), input);
  UniqueFd in = OpenFile(io.File("in"), O_RDONLY);
  UniqueFd out = OpenFile(io.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  UniqueFd err = OpenFile(io.File("err"), O_WRONLY | O_CREAT | O_TRUNC);
  Launch launch{ProgramPath(program),   cwd,
                Stream::Use(in.Get()),  Stream::Use(out.Get()),
                Stream::Use(err.Get()), std::move(before_exec)};
  Outcome outcome;
  outcome.status = WaitExit(Spawn(launch));
  outcome.out = ReadFile(io.File("out"));
  outcome.err = ReadFile(io.File("err"));
  return outcome;
}

bool IsFailureReport(const std::string& err, std::string_view class_name, std::string_view module,
                     std::string_view message) {
  auto quote = [](std::string_view text) {
    return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  std::regex pattern("Exception " + quote(class_name) + " in module " + quote(module) +
                     " at [0-9A-F]{8}\\.\r\n" + quote(message) + "\r\n\r\n");
  return std::regex_match(err, pattern);
}

}  // namespace morvu::test
