/*
 * Starts programs as child processes with chosen standard streams, collects what they write and
 * how they end, and checks their failure reports. A Stream holds the child's descriptor and, for a
 * pipe or terminal, the test's own end; a Launch carries three of them into a Process, whose
 * constructor forks and execs. Finish drains the output streams into arrived_ while it watches for
 * the end, takes the write counts, and only then reaps the child. Environment variables choose
 * file names, launcher words and expected messages. The report checks match the text by regular
 * expression and hand its address to an external resolver.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

// NOLINTBEGIN(readability-identifier-naming): the process harness is named in
// GoogleTest's style (docs/contributing.md, "Names").
namespace morvu::test {

namespace {

// A child that writes to a pipe the test has stopped reading must not end the
// test; each child gets the default back before exec.
[[maybe_unused]] const bool kTestIgnoresSigpipe = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

using Clock = std::chrono::steady_clock;

// Never negative: ReadUntil's deadline may pass between its loop test and this call, and poll
// takes a negative timeout as "wait forever".
int Milliseconds(Clock::duration time) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
  return ms < 0 ? 0 : static_cast<int>(ms);
}

}  // namespace

// --- Streams ---

Stream Stream::Closed() {
  return Stream(Kind::Closed);
}

Stream Stream::FileWith(std::string_view bytes) {
  Stream s(Kind::File);
  s.dir_ = std::make_shared<TTempDir>();
  s.path_ = s.dir_->File("file");
  WriteFile(s.path_, bytes);
  s.child_ = OpenFile(s.path_, O_RDONLY);
  return s;
}

Stream Stream::WriteOnlyFileWith(std::string_view bytes) {
  Stream s = FileWith(bytes);
  // Replaces the reading descriptor that FileWith opened; the bytes stay in the file, but a read
  // through this descriptor fails with EBADF.
  s.child_ = OpenFile(s.path_, O_WRONLY);
  return s;
}

Stream Stream::OutputFile() {
  Stream s(Kind::File);
  s.dir_ = std::make_shared<TTempDir>();
  s.path_ = s.dir_->File("file");
  s.child_ = CreateFile(s.path_);
  return s;
}

Stream Stream::InputPipe(std::string_view bytes) {
  Stream s(Kind::InputPipe);
  TPipeEnds ends = MakePipe();
  s.child_ = std::move(ends.Read);
  s.own_ = std::move(ends.Write);
  // Written before a child exists to read it, so only as much as the pipe's buffer holds can go in
  // here; longer input has to be written once the child runs.
  s.Write(bytes);
  return s;
}

Stream Stream::EndedInputPipe(std::string_view bytes) {
  Stream s = InputPipe(bytes);
  s.EndInput();
  return s;
}

Stream Stream::OutputPipe() {
  Stream s(Kind::OutputPipe);
  TPipeEnds ends = MakePipe();
  s.child_ = std::move(ends.Write);
  s.own_ = std::move(ends.Read);
  return s;
}

Stream Stream::ReaderGone() {
  Stream s = OutputPipe();
  // With no reader left before the child starts, its first write raises SIGPIPE, which the child
  // has at its default. A program that does not ignore or handle it ends by signal 13, and
  // Outcome::status is 141.
  s.own_.Reset();
  return s;
}

Stream Stream::Terminal() {
  Stream s(Kind::Terminal);
  morvu::test::TTerminal terminal = OpenTerminal();
  s.own_ = std::move(terminal.Leader);
  s.child_ = std::move(terminal.Follower);
  return s;
}

Stream Stream::Device(const std::string& path) {
  Stream s(Kind::Other);
  s.child_ = OpenFile(path, O_RDWR);
  return s;
}

Stream Stream::Directory() {
  Stream s(Kind::Other);
  s.dir_ = std::make_shared<TTempDir>();
  s.child_ = OpenFile(s.dir_->Path(), O_RDONLY | O_DIRECTORY);
  return s;
}

Stream Stream::SameAsOutput() {
  return Stream(Kind::SameAsOutput);
}

Stream Stream::Use(int fd) {
  Stream s(Kind::Other);
  // The stream owns a copy and the caller keeps `fd`. Both share one open file description, so
  // children given the same `fd` also share its file offset. The copy lies at 3 or above, clear of
  // the standard descriptors.
  s.child_ = TUniqueFd(fcntl(fd, F_DUPFD_CLOEXEC, 3));
  if (s.child_.Get() < 0) Fail("dup");
  return s;
}

void Stream::Write(std::string_view bytes) {
  if (kind_ != Kind::InputPipe && kind_ != Kind::Terminal) {
    throw std::logic_error("only an input pipe or a terminal takes input");
  }
  WriteAllOf(own_.Get(), bytes, "to the child");
}

void Stream::EndInput() {
  own_.Reset();
}

void Stream::StopReading() {
  own_.Reset();
}

// Waits up to timeout_ms for the first bytes, then takes whatever else is ready without waiting.
// True means nothing more is ready now; false means the end was reached, and ended_ stays set so
// that callers stop polling.
bool Stream::Collect(int timeout_ms) {
  char block[65536];
  for (;;) {
    // A hang-up is reported although only POLLIN is asked for, so a closed writer wakes the poll
    // and the read below returns 0.
    pollfd p{own_.Get(), POLLIN, 0};
    int ready = poll(&p, 1, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return true;
    ssize_t n = read(own_.Get(), block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    // A terminal whose last follower closed reads EIO: that is its end.
    if (n <= 0) {
      ended_ = true;
      return false;
    }
    arrived_.append(block, static_cast<std::size_t>(n));
    timeout_ms = 0;
  }
}

// The quiet time starts anew after each arrival. The result is everything that has arrived since
// the start, not just what is new; a stream that does not drain, such as a file, gives an empty
// string.
std::string Stream::Read(std::chrono::milliseconds quiet) {
  while (Drains() && !ended_) {
    std::size_t before = arrived_.size();
    Collect(static_cast<int>(quiet.count()));
    if (arrived_.size() == before) break;
  }
  return arrived_;
}

// Returns what is there even when `done` never held, so the caller has to check the text itself.
std::string Stream::ReadUntil(const std::function<bool(const std::string&)>& done) {
  auto deadline = Clock::now() + kTimeout;
  // A regular file always polls as readable, so it cannot be waited on for growth; it is read
  // whole every 5 ms instead.
  if (kind_ == Kind::File) {
    std::string now = ReadFile(path_);
    while (!done(now) && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      now = ReadFile(path_);
    }
    return now;
  }
  while (Drains() && !ended_ && !done(arrived_) && Clock::now() < deadline) {
    // Waits of at most 10 ms, cut to the time left: with 4 ms to the deadline the poll gets 4.
    Collect(std::min(10, Milliseconds(deadline - Clock::now())));
  }
  return arrived_;
}

// --- Children ---

namespace {
std::string BinDir() {
  const char* dir = std::getenv("MORVU_TEST_BIN_DIR");
  return dir != nullptr && *dir != '\0' ? dir : MORVU_BIN_DIR;
}
}  // namespace

std::string ProgramPath(std::string_view name) {
  // A web program is the script that Node.js runs; its report names the module.
  std::string file = ForWeb() ? std::string(name) + ".js" : ModuleOf(name);
  return BinDir() + "/" + file;
}

namespace {
bool TargetIs(std::string_view name) {
  const char* target = std::getenv("MORVU_TEST_TARGET");
  return target != nullptr && std::string_view(target) == name;
}
}  // namespace

bool ForWindows() {
  // Looked up once; a later change of the environment has no effect.
  static const bool windows = TargetIs("windows");
  return windows;
}

bool ForWeb() {
  static const bool web = TargetIs("web");
  return web;
}

std::string ModuleOf(std::string_view program) {
  if (!ForWeb()) return std::string(program) + (ForWindows() ? ".exe" : "");
  // The launcher runs a program's SIMD twin where it has one, unless the
  // emulator is an engine without SIMD (tests/web/without_simd.js).
  std::string simd = std::string(program) + ".simd.wasm";
  // The twin is looked for in the programs' directory at each call: "demo" gives "demo.simd.wasm"
  // if that file exists there, otherwise "demo.wasm".
  bool twin = std::getenv("MORVU_TEST_WEB_PLAIN") == nullptr &&
              access((BinDir() + "/" + simd).c_str(), F_OK) == 0;
  return twin ? simd : std::string(program) + ".wasm";
}

const char* ReaderGoneMessage() {
  return ForWindows() ? "I/O error 233." : "I/O error 1032.";
}

const std::vector<std::string>& Emulator() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> split;
    const char* command = std::getenv("MORVU_TEST_EMULATOR");
    std::istringstream in(command != nullptr ? command : "");
    // Splits at white space only. Quotes do not group, so no word of the command can hold a blank.
    for (std::string word; in >> word;) split.push_back(word);
    return split;
  }();
  return words;
}

namespace {
// Copies `program` into `dir`, with the files beside it that share its name
// (a web program's module), and returns the copy's path.
std::string CopyProgram(const std::string& program, const TTempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path path(program);
  const std::string stem = path.stem().string();
  for (const fs::directory_entry& entry : fs::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    // The dot after the stem keeps neighbours out: for "demo.js" the files "demo.js" and
    // "demo.wasm" are copied, "demo2.js" is not.
    if (!entry.is_regular_file() || (name != stem && !name.starts_with(stem + "."))) continue;
    const std::string copy = dir.File(name);
    fs::copy_file(entry.path(), copy);
    if (chmod(copy.c_str(), 0755) != 0) Fail("chmod " + copy);
  }
  return dir.File(path.filename().string());
}

// The order matters: groups first, the user last, because without root's user ID the process may
// no longer change its groups. Setting the real, effective and saved IDs leaves no way back.
void DropPrivileges() {
  if (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
      setresuid(65534, 65534, 65534) != 0) {
    _exit(125);
  }
}
}  // namespace

Process::Process(Launch launch) : launch_(std::move(launch)) {
  // A name with a slash is used as a path; any other is looked up among the built programs.
  std::string program = launch_.program.find('/') == std::string::npos
                            ? ProgramPath(launch_.program)
                            : launch_.program;
  const bool drop = launch_.as_another_user && geteuid() == 0;
  if (drop) {
    // A member, not a local, because the child runs from this folder after the constructor has
    // returned.
    copy_ = std::make_unique<TTempDir>();
    copy_->OpenToEveryone();
    program = CopyProgram(program, *copy_);
  }
  // The command line is built in this order: emulator, its options, the launcher with its letters
  // if needed, the program, its arguments.
  std::vector<std::string> words = Emulator();
  words.insert(words.end(), launch_.emulator_options.begin(), launch_.emulator_options.end());
  // Wine would give a closed descriptor a handle of its own; the launcher
  // gives the program NULL in its place.
  std::string closed;
  if (ForWindows()) {
    const char letters[] = {'i', 'o', 'e'};
    Stream* given[3] = {&launch_.in, &launch_.out, &launch_.err};
    for (int i = 0; i < 3; ++i) {
      // One letter for each closed stream, in the order in, out, err: closed input and error give
      // "ie".
      if (given[i]->kind_ == Stream::Kind::Closed) closed += letters[i];
    }
    if (!closed.empty()) {
      words.push_back(ProgramPath("null_handles"));
      words.push_back(closed);
    }
  }
  words.push_back(program);
  if (closed.empty()) words.insert(words.end(), launch_.args.begin(), launch_.args.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // argv points into the strings of `words`, which must not change from here until exec. It is
  // built before the fork so that the child need not allocate for it.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // The child: from here on only exec or _exit. It starts as a shell would
    // start it, every signal at its default: one the test ignores (SIGPIPE)
    // or one ignored where the tests run (SIGHUP under nohup) would hide
    // what the program does of its own.
    for (int number = 1; number < NSIG; ++number) {
      if (number != SIGKILL && number != SIGSTOP) std::signal(number, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives exec, so a signal blocked in the test would stay blocked in the
    // program.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    Stream* streams[3] = {&launch_.in, &launch_.out, &launch_.err};
    // Move every given descriptor above 2 first, so one dup2 cannot clobber another.
    int moved[3] = {-1, -1, -1};
    for (int i = 0; i < 3; ++i) {
      if (streams[i]->child_.Get() >= 0)
        moved[i] = fcntl(streams[i]->child_.Get(), F_DUPFD_CLOEXEC, 3);
    }
    for (int i = 0; i < 3; ++i) {
      if (streams[i]->kind_ == Stream::Kind::SameAsOutput) {
        // Output is already in place when i is 2, so this copies its final descriptor. If output
        // is closed, dup2 fails and error is closed as well.
        if (i != 2 || dup2(1, 2) < 0) close(i);
      } else if (moved[i] >= 0) {
        // dup2 clears close-on-exec on its target, so the program keeps descriptor i while the
        // moved copy vanishes at exec.
        dup2(moved[i], i);
      } else {
        close(i);
      }
    }
    // The directory is entered with the test's own rights, before any are dropped. A relative
    // program path is resolved from here on against the new directory.
    if (!launch_.cwd.empty() && chdir(launch_.cwd.c_str()) != 0) _exit(126);
    // Runs before the change of user, so it still has the test's rights, and after the streams are
    // in place.
    if (launch_.before_exec) launch_.before_exec();
    if (drop) DropPrivileges();
    execvp(argv[0], argv.data());
    // Exec failed. The status tells the stage: 125 for limits or privileges, 126 for the
    // directory, 127 for the program.
    _exit(127);
  }
  // Only the child holds the ends of pipes and terminals now, so the test sees
  // their end when the child's goes. A file stays open for its offset.
  for (Stream* s : {&launch_.in, &launch_.out, &launch_.err}) {
    if (s->kind_ != Stream::Kind::File) s->child_.Reset();
  }
}

Process::~Process() {
  // After reaping, the number may belong to another process, so a reaped child is neither
  // signalled nor waited for. This body runs before the members go, so the child has ended before
  // copy_ and the streams are destroyed.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void Process::Signal(int signal) const {
  if (!reaped_ && kill(pid_, signal) != 0) Fail("kill");
}

bool Process::EndsWithin(std::chrono::milliseconds time) const {
  if (reaped_) return true;
  auto deadline = Clock::now() + time;
  for (;;) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so its number stays taken, /proc still shows its
    // counts and Finish can fetch its status. With WNOHANG a running child leaves si_pid at 0. A
    // zero `time` still makes one check.
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      Fail("waitid");
    }
    if (info.si_pid == pid_) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

namespace {
// The write accounting of an ended child that is not yet reaped.
void ReadWriteCounts(pid_t pid, Outcome& outcome) {
  // If this file cannot be opened, the loop does not run and both counts stay -1.
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string name; io >> name;) {
    long value = -1;
    io >> value;
    if (name == "syscw:") outcome.writes = value;
    if (name == "wchar:") outcome.written = value;
  }
}
}  // namespace

Outcome Process::Finish() {
  Outcome outcome;
  auto deadline = Clock::now() + kTimeout;
  Stream* drained[2] = {&launch_.out, &launch_.err};
  bool ended = EndsWithin(std::chrono::milliseconds(0));
  for (;;) {
    bool open = false;
    for (Stream* s : drained) {
      if (s->Drains() && !s->ended_) {
        open = true;
        // Short waits while the child runs let both streams be drained in turn, so it cannot block
        // for good on one full pipe while the test waits on the other.
        s->Collect(ended ? 100 : 5);
      }
    }
    bool was_ended = ended;
    // With a stream open, Collect has already waited; with none open, the 5 ms here keep the loop
    // from spinning.
    ended = ended || EndsWithin(std::chrono::milliseconds(open ? 0 : 5));
    // The child's end is not enough: a descendant may still hold a pipe open, so reading goes on
    // until the stream ends or the deadline passes.
    if ((was_ended && !open) || Clock::now() >= deadline) break;
  }
  if (!ended) {
    kill(pid_, SIGKILL);
  } else {
    // Must come before waitpid, since reaping removes the child's /proc entry.
    ReadWriteCounts(pid_, outcome);
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  reaped_ = true;
  // Exit code 3 gives 3; an end by SIGSEGV (11) gives 139. A child killed here at the deadline
  // keeps kHung instead of 137.
  if (ended) outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  auto text = [](Stream& s) {
    // A file is read back by its path; pipes and terminals give what was collected. Other kinds
    // give an empty string, so with SameAsOutput the error text is found in `out`.
    if (s.kind_ == Stream::Kind::File) return ReadFile(s.path_);
    return s.arrived_;
  };
  outcome.out = text(launch_.out);
  outcome.err = text(launch_.err);
  return outcome;
}

Outcome RunToEnd(Launch launch) {
  return Process(std::move(launch)).Finish();
}

::testing::AssertionResult Executes(const Process& run, std::string_view name) {
  std::string exe = "/proc/" + std::to_string(run.Pid()) + "/exe";
  char target[4096];
  auto deadline = Clock::now() + kTimeout;
  while (Clock::now() < deadline) {
    // readlink adds no terminator, so the length n bounds the text. The whole path is searched,
    // directories included, so `name` must not occur in the path of the test's own executable.
    ssize_t n = readlink(exe.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).find(name) !=
                     std::string_view::npos) {
      return ::testing::AssertionSuccess();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ::testing::AssertionFailure() << "never ran " << name;
}

void LimitResource(int resource, unsigned long value) {
  // Soft and hard limit are equal, so an unprivileged program cannot raise it again.
  rlimit limit{value, value};
  if (setrlimit(static_cast<__rlimit_resource_t>(resource), &limit) != 0) _exit(125);
}

// --- Reports ---

::testing::AssertionResult IsFailureReport(const std::string& err, std::string_view class_name,
                                           std::string_view module, std::string_view message) {
  // Escapes what a regular expression treats specially, so the dot in "I/O error 233." matches
  // only a dot.
  auto quote = [](std::string_view text) {
    return std::regex_replace(std::string(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  };
  // A module with a dot is taken as it stands; a bare "demo" becomes the target's file name, such
  // as "demo.exe".
  std::string file =
      module.find('.') == std::string_view::npos ? ModuleOf(module) : std::string(module);
  std::regex pattern("Exception " + quote(class_name) + " in module " + quote(file) +
                     " at [0-9A-F]{8}\\.\r\n" + quote(message) + "\r\n\r\n");
  // The whole text must match, so output before or after the report, or a second report, fails the
  // check.
  if (std::regex_match(err, pattern)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not the report " << class_name << " \"" << message
                                       << "\": " << ::testing::PrintToString(err);
}

namespace {
std::string Addr2line() {
  const char* tool = std::getenv("MORVU_TEST_ADDR2LINE");
  return tool != nullptr && *tool != '\0' ? tool : "addr2line";
}

}  // namespace

bool HaveAddr2line() {
  std::string tool = Addr2line();
  // A tool given with a slash is checked at that path; otherwise the directories of PATH are
  // searched, as the shell will do later.
  if (tool.find('/') != std::string::npos) return access(tool.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    dir += '/';
    dir += tool;
    if (access(dir.c_str(), X_OK) == 0) return true;
  }
  return false;
}

::testing::AssertionResult ResolvesTo(const std::string& program, const std::string& err,
                                      std::string_view function, std::string_view source_line) {
  std::smatch address;
  if (!std::regex_search(err, address, std::regex(" at ([0-9A-F]{8})\\."))) {
    return ::testing::AssertionFailure() << "no address in " << ::testing::PrintToString(err);
  }
  // The debug information of a web program is its module's.
  if (ForWeb() && program.ends_with(".js")) {
    // Without a slash rfind gives npos, and adding 1 wraps to 0, the start. For "/b/demo.js" the
    // name starts at 3 and has 10 - 3 - 3 = 4 characters. The call below does not recurse again,
    // because a module ends in ".wasm".
    const std::size_t name = program.rfind('/') + 1;
    std::string module = ModuleOf(program.substr(name, program.size() - 3 - name));
    return ResolvesTo(program.substr(0, name) + module, err, function, source_line);
  }
  // Where the statement's call lies before the address is the resolver's, which
  // every harness shares.
  std::string command = std::string(MORVU_ADDRESS_RESOLVER) + " --addr2line " + Addr2line();
  if (const char* base = std::getenv("MORVU_TEST_IMAGE_BASE"))
    command += " --image-base " + std::string(base);
  command += " " + program + " " + address[1].str();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return ::testing::AssertionFailure() << "cannot run " << command;
  std::string lines;
  char block[512];
  while (std::size_t n = std::fread(block, 1, sizeof block, pipe)) lines.append(block, n);
  int status = pclose(pipe);
  // A frame's line reads "./list/list_core.cpp:30" (the build names sources from
  // the top of the tree), perhaps followed by " (discriminator 1)".
  bool at_line = source_line.empty() ||
                 std::regex_search(lines, std::regex("/" + std::string(source_line) + "( |\n)"));
  if (status != 0 || lines.find(function) == std::string::npos ||
      lines.find("??") != std::string::npos || !at_line) {
    return ::testing::AssertionFailure()
           << command << " gave:\n"
           << lines << "wanted " << function << (source_line.empty() ? "" : " at ") << source_line;
  }
  return ::testing::AssertionSuccess();
}

std::string SourceLineOf(std::string_view path, std::string_view statement) {
  std::ifstream source(std::string(MORVU_SOURCE_DIR) + "/" + std::string(path));
  int number = 0;
  int found = 0;
  int count = 0;
  for (std::string line; std::getline(source, line);) {
    ++number;
    if (line.find(statement) != std::string::npos) {
      found = number;
      ++count;
    }
  }
  return count == 1 ? std::string(path) + ":" + std::to_string(found) : std::string();
}

}  // namespace morvu::test
// NOLINTEND(readability-identifier-naming)
