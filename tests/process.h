// Running the real programs with real files, pipes, terminals, devices and
// closed descriptors as their standard streams.
//
// Environment: MORVU_TEST_BIN_DIR names the directory of the programs (the
// build's own by default); MORVU_TEST_EMULATOR is a command put before every
// program started (for programs built for another machine); MORVU_TEST_ADDR2LINE
// names the addr2line that reads the programs (addr2line by default).
// MORVU_TEST_TARGET=windows: the programs are Windows programs, NAME.exe, run
// through MORVU_TEST_EMULATOR (Wine); a closed standard stream is given to
// them as a NULL handle by the launcher null_handles.exe beside them, and the
// report's address is an offset from MORVU_TEST_IMAGE_BASE (hexadecimal),
// where addr2line finds the code of a Windows executable.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/descriptors.h"

// NOLINTBEGIN(readability-identifier-naming): the process harness is named in
// GoogleTest's style (docs/contributing.md, "Names").
namespace morvu::test {

// How long anything a test waits for may take before it counts as a hang:
// start-up under the sanitizers or an emulator takes a while.
inline constexpr std::chrono::milliseconds kTimeout{10000};
// How long a child is watched to show that it does not do something (end, write).
inline constexpr std::chrono::milliseconds kQuiet{300};

// One standard stream of a child, and the test's side of it.
class Stream {
 public:
  // A descriptor the child finds closed.
  static Stream Closed();
  // A regular file holding `bytes`, open for reading.
  static Stream FileWith(std::string_view bytes);
  // A regular file holding `bytes`, open for writing only: every read fails.
  static Stream WriteOnlyFileWith(std::string_view bytes);
  // An empty regular file, open for writing.
  static Stream OutputFile();
  // A pipe the child reads; `bytes` are in it already and the test keeps the
  // writing end open until EndInput().
  static Stream InputPipe(std::string_view bytes = {});
  // A pipe holding `bytes` whose writer has gone.
  static Stream EndedInputPipe(std::string_view bytes = {});
  // A pipe the child writes and the test reads.
  static Stream OutputPipe();
  // A pipe whose reader has gone: every write fails with EPIPE.
  static Stream ReaderGone();
  // A pseudo-terminal (OpenTerminal): the child gets the follower, the test the leader.
  static Stream Terminal();
  // A device such as /dev/null or /dev/full, open for reading and writing.
  static Stream Device(const std::string& path);
  // A directory, which is neither a device, a file nor a pipe.
  static Stream Directory();
  // For standard error only: the descriptor of standard output (2>&1).
  static Stream SameAsOutput();
  // A descriptor the test keeps and may give to several children.
  static Stream Use(int fd);

  // Into an input pipe, or typed at a terminal.
  void Write(std::string_view bytes);
  // Closes the writing end of an input pipe: the end of input.
  void EndInput();
  // Closes the reading end of an output pipe: the reader has gone.
  void StopReading();
  // What has arrived from an output pipe or terminal, until `quiet` passes with nothing new.
  std::string Read(std::chrono::milliseconds quiet = kQuiet);
  // Reads from an output pipe or terminal, or reads an output file again and
  // again, until `done` holds for what arrived or kTimeout passes.
  std::string ReadUntil(const std::function<bool(const std::string&)>& done);
  // The descriptor the child gets; for a file it stays open after the start.
  int ChildFd() const { return child_.Get(); }
  // The file behind a file stream.
  const std::string& Path() const { return path_; }

 private:
  friend class Process;
  enum class Kind : std::uint8_t {
    Closed,
    File,
    InputPipe,
    OutputPipe,
    Terminal,
    Other,
    SameAsOutput
  };
  explicit Stream(Kind kind) : kind_(kind) {}
  // Reads what is ready into `arrived_`; false at the end.
  bool Collect(int timeout_ms);
  bool Drains() const {
    return (kind_ == Kind::OutputPipe || kind_ == Kind::Terminal) && own_.Get() >= 0;
  }

  Kind kind_;
  TUniqueFd child_;  // given to the child
  TUniqueFd own_;    // the test's end of a pipe or terminal
  std::shared_ptr<TTempDir> dir_;
  std::string path_;
  std::string arrived_;
  bool ended_ = false;
};

// The exit status of a child killed after kTimeout.
inline constexpr int kHung = -1;

// Whether Outcome's write counts are the program's own: the sanitizer
// runtimes make write calls of their own.
#ifdef MORVU_SANITIZED
inline constexpr bool kCountsOnlyProgramWrites = false;
#else
inline constexpr bool kCountsOnlyProgramWrites = true;
#endif

struct Outcome {
  int status = kHung;  // the exit status, 128 + the signal that ended it, or kHung
  std::string out;     // what standard output got, where the test can read it back
  std::string err;
  long writes = -1;   // write calls the child made on every descriptor, -1 when unknown
  long written = -1;  // the bytes they wrote
};

struct Launch {
  std::string program;  // a name from the program list, or a path
  std::string cwd;      // empty: the test's own
  Stream in = Stream::FileWith("");
  Stream out = Stream::OutputFile();
  Stream err = Stream::OutputFile();
  // Runs in the child just before exec: limits, user.
  std::function<void()> before_exec;
  // Put after MORVU_TEST_EMULATOR's words: the emulator's own limits.
  std::vector<std::string> emulator_options = {};
  // The program's command line after its name. A Windows program started with
  // a closed stream gets none: the launcher for those takes none.
  std::vector<std::string> args = {};
  // Runs the child as an unprivileged user when the test runs as root (anyone
  // else is one already). That user may not reach the build tree, as in a
  // clone under a folder only its owner enters, so it runs a copy of the
  // program from a folder of the child's own that it can enter.
  bool as_another_user = false;
};

// A started child. One that is still running at the end is killed and reaped.
class Process {
 public:
  explicit Process(Launch launch);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Stream& In() { return launch_.in; }
  Stream& Out() { return launch_.out; }
  Stream& Err() { return launch_.err; }
  pid_t Pid() const { return pid_; }
  // Sends `signal` to the child.
  void Signal(int signal) const;
  // Whether the child has ended within `time`; it is not reaped.
  bool EndsWithin(std::chrono::milliseconds time) const;
  bool StillRunning() const { return !EndsWithin(kQuiet); }
  // Waits up to kTimeout for the end, reading output pipes and terminals
  // meanwhile, and reaps the child; one still running then is killed.
  Outcome Finish();

 private:
  Launch launch_;
  std::unique_ptr<TTempDir> copy_;  // of the program, for another user
  pid_t pid_ = -1;
  bool reaped_ = false;
};

// Starts the child and waits for its end.
Outcome RunToEnd(Launch launch);

// Waits until `run` executes a file whose path holds `name`: until then it may
// still be the test's own copy, holding the test's descriptors.
::testing::AssertionResult Executes(const Process& run, std::string_view name);

// The path of a built program, by name.
std::string ProgramPath(std::string_view name);
// The words of MORVU_TEST_EMULATOR; empty when programs run natively.
const std::vector<std::string>& Emulator();
inline bool UnderEmulator() {
  return !Emulator().empty();
}

// Whether the programs are Windows programs (MORVU_TEST_TARGET=windows).
bool ForWindows();
// Whether the programs are WebAssembly modules run by Node.js
// (MORVU_TEST_TARGET=web): NAME.js, whose report names the module it runs,
// NAME.wasm or its SIMD twin NAME.simd.wasm (plain under an emulator without
// SIMD, MORVU_TEST_WEB_PLAIN), resolved with MORVU_TEST_ADDR2LINE
// (tests/web/resolve.py).
bool ForWeb();
// The module a failure report of `program` names: its file name.
std::string ModuleOf(std::string_view program);
// The message of a write to a pipe whose reader has gone: EPIPE on Linux;
// ERROR_NO_DATA on Windows, which Wine gives as ERROR_PIPE_NOT_CONNECTED.
const char* ReaderGoneMessage();

// Skips a test of something Windows programs do not have, or that Wine
// cannot show.
#define MORVU_NOT_FOR_WINDOWS(reason) \
  if (::morvu::test::ForWindows()) GTEST_SKIP() << "not for Windows: " << (reason)

// Skips a test of something Node.js does not let a program do or see.
#define MORVU_NOT_FOR_WEB(reason) \
  if (::morvu::test::ForWeb()) GTEST_SKIP() << "not under Node.js: " << (reason)

// Skips a test that cannot run when the programs run under an emulator.
#define MORVU_NATIVE_ONLY(reason) \
  if (::morvu::test::UnderEmulator()) GTEST_SKIP() << "native only: " << (reason)

// For Launch::before_exec. Ends the child with status 125 when it fails.
void LimitResource(int resource, unsigned long value);

// The exact failure report: class, module and message (with its final dot),
// the address matched as eight upper-case hex digits.
::testing::AssertionResult IsFailureReport(const std::string& err, std::string_view class_name,
                                           std::string_view module, std::string_view message);

// Whether MORVU_TEST_ADDR2LINE (or addr2line) can be run.
bool HaveAddr2line();
// The address of the report in `err` is the point just after the failing
// statement; resolved in `program` (tests/report_address.py, which knows how
// far before it the statement's call lies), it names the frames of the
// statement itself, `function` and, unless empty, `source_line`
// ("list/list_core.cpp:30": a path relative to the source tree).
::testing::AssertionResult ResolvesTo(const std::string& program, const std::string& err,
                                      std::string_view function, std::string_view source_line = {});

// "path:N" for the one line of the source file `path` (relative to the source
// tree) that holds `statement`; an empty string when none or several do.
std::string SourceLineOf(std::string_view path, std::string_view statement);

}  // namespace morvu::test
// NOLINTEND(readability-identifier-naming)
