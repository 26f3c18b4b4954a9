#include "list/runtime/program.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "list/platform/platform.h"
#include "list/runtime/std_output.h"

namespace morvu {

namespace {

// Static, as every buffer the report needs, so that a failure can be reported
// on the smallest stack.
char module[kLongestFileName + 1];
char report[kLongestReport];
// The report as the console shows it: no code page takes more than 4 bytes
// for a character, which UTF-8 gives at least 2 unless it is ASCII, 1 to 1.
char shown[2 * kLongestReport];

// A file name may hold any byte but '/' and NUL. Each control byte becomes one
// visible character, so that a name with a line break in it cannot add lines
// of its own to the report, nor a carriage return hide them.
void ReplaceControlBytes(char* text) noexcept {
  for (; *text != '\0'; ++text) {
    auto byte = static_cast<unsigned char>(*text);
    if (byte < 32 || byte == 127) *text = '?';
  }
}

}  // namespace

std::size_t FormatFailureReport(const EFailure& failure, char* out, std::size_t size) noexcept {
  ExecutableName(module, sizeof module);
  ReplaceControlBytes(module);
  const char* message = failure.what();
  std::size_t len = std::strlen(message);
  const char* stop = len > 0 && message[len - 1] != '.' ? "." : "";
  int n = std::snprintf(out, size, "Exception %s in module %s at %08zX.\r\n%s%s\r\n",
                        failure.ClassName(), module, OffsetFromLoadAddress(failure.Address()),
                        message, stop);
  if (n < 0) return 0;
  return static_cast<std::size_t>(n) < size ? static_cast<std::size_t>(n) : size - 1;
}

namespace {
void ReportFailure(const EFailure& failure) noexcept {
  DeliverHeldOutputQuietly();
  std::size_t n = FormatFailureReport(failure, report, sizeof report);
  n = ConsoleText(report, n, shown, sizeof shown);
  // Straight to standard error, past the checked output: the report must get
  // out when standard output is what failed, it is never held, and a failure
  // of its own has nowhere left to be told.
  WriteUnchecked(TStream::Error, shown, n);
  WriteUnchecked(TStream::Error, "\r\n", 2);
}

// The program whose usage or version is asked for: a body takes no arguments.
const TProgram* Answering = nullptr;

// Inlined, so that a failed write is reported at the answer's own statement.
[[gnu::always_inline]] inline void WriteLine(std::string_view text) {
  WriteOut(text);
  WriteLineBreak();
}

void WriteUsage() {
  const TProgram& program = *Answering;
  WriteOut("Usage: ");
  WriteLine(program.Name);
  WriteOut(program.Summary);
  WriteLine(".");
  WriteLine(
      "It takes no arguments and ignores any it is given, but for --help or --version alone.");
  WriteOut("Manual page: ");
  WriteLine(program.ManualPage);
}

void WriteVersion() {
  const TProgram& program = *Answering;
  WriteOut(program.Name);
  WriteOut(" ");
  WriteLine(program.Version);
}

}  // namespace

int RunProgram(void (*body)(), const TProgram& program, int argc,
               const char* const* argv) noexcept {
  if (argc == 2) {
    std::string_view option = argv[1];
    if (option == "--help") body = WriteUsage;
    if (option == "--version") body = WriteVersion;
  }
  Answering = &program;
  return RunProgram(body, program.FileName);
}

// Out of line, so that the delivery at the end is a statement of this
// function alone on every target: inlined into the one above (the web build
// does), the address after it resolves to the report's frames as well.
[[gnu::noinline]] int RunProgram(void (*body)(), const char* program_name) noexcept {
  StartPlatform(program_name);
  try {
    body();
    CloseStandardOutput();
    return 0;
  } catch (const EFailure& failure) {
    ReportFailure(failure);
    return 1;
  }
}

}  // namespace morvu
