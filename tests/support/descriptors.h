// Descriptors, pipes, terminals, directories and files for tests: what the
// unit tests and the process harness both use to set up standard streams.
#pragma once

#include <string>
#include <string_view>

namespace morvu::test {

// Throws, naming `what` and errno's message: a test's own set-up failed.
[[noreturn]] void Fail(const std::string& what);

// A descriptor that closes itself.
class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : Fd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : Fd(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept;
  ~TUniqueFd() { Reset(); }
  int Get() const { return Fd; }
  int Release();
  void Reset();

 private:
  int Fd = -1;
};

struct TPipeEnds {
  TUniqueFd Read;
  TUniqueFd Write;
};
TPipeEnds MakePipe();

// A pseudo-terminal pair: what is written to the follower arrives unchanged
// at the leader and nothing typed is echoed; the line discipline
// still turns the Enter key's CR into LF.
struct TTerminal {
  TUniqueFd Leader;
  TUniqueFd Follower;
};
TTerminal OpenTerminal();

// A fresh directory, removed with everything in it.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return PathText; }
  std::string File(std::string_view name) const { return PathText + "/" + std::string(name); }
  // Lets a child that runs as another user in.
  void OpenToEveryone() const;

 private:
  std::string PathText;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);
TUniqueFd OpenFile(const std::string& path, int flags, int mode = 0600);
// A new empty file (or an old one emptied), open for writing.
TUniqueFd CreateFile(const std::string& path);
// Reads until the end of input, or until `quiet_ms` pass with nothing new.
std::string ReadAvailable(int fd, int quiet_ms);

// Writes all of `bytes` to `fd`, or fails naming `what`.
void WriteAllOf(int fd, std::string_view bytes, const std::string& what);

}  // namespace morvu::test
