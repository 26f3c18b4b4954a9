// Running the real programs with real files, pipes, terminals and closed
// descriptors as their standard streams.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace morvu::test {

// A descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  ~UniqueFd() { Reset(); }
  int Get() const { return fd_; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

struct PipeEnds {
  UniqueFd read;
  UniqueFd write;
};
PipeEnds MakePipe();

// A pseudo-terminal pair; the child gets the follower end.
struct Terminal {
  UniqueFd leader;
  UniqueFd follower;
};
Terminal OpenTerminal();

// A fresh directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
UniqueFd OpenFile(const std::string& path, int flags, int mode = 0600);
// Reads until the end of input, or until `timeout_ms` passes with nothing new.
std::string ReadAvailable(int fd, int timeout_ms);

// What one standard descriptor of the child is.
struct Stream {
  enum class Kind { Inherit, Closed, Use };
  Kind kind = Kind::Inherit;
  int fd = -1;
  static Stream Closed() { return {Kind::Closed, -1}; }
  static Stream Use(int fd) { return {Kind::Use, fd}; }
};

struct Launch {
  std::string program;  // a path
  std::string cwd;      // empty: the test's own
  Stream in, out, err;
  // Runs in the child just before exec: limits, user, session.
  std::function<void()> before_exec;
};

pid_t Spawn(const Launch& launch);
// The exit status, or 128 + the signal that ended the child.
int WaitExit(pid_t pid);
// Like WaitExit, but gives up after `timeout_ms`: returns -1 and the child runs on.
int WaitExitFor(pid_t pid, int timeout_ms);
// Like WaitExitFor, but a child still running then is killed and reaped, so a
// hang fails the test instead of blocking it. Returns -1 then.
int WaitExitOrKill(pid_t pid, int timeout_ms);

// The path of a built program, by name.
std::string ProgramPath(std::string_view name);

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with standard input read from a file holding `input` and
// standard output and error written to files.
Outcome RunWithFiles(std::string_view program, std::string_view input, const std::string& cwd = {},
                     std::function<void()> before_exec = {});

// The exact failure report: class, module and message (with its final dot),
// the address matched as eight upper-case hex digits.
bool IsFailureReport(const std::string& err, std::string_view class_name, std::string_view module,
                     std::string_view message);

}  // namespace morvu::test
