// The top of every program: the one place failures are caught and reported.
#pragma once

#include <cstddef>

#include "list/runtime/failure.h"

namespace morvu {

// A program as the build describes it (MORVU_PROGRAM, cmake/morvu.cmake).
struct TProgram {
  // The executable's file name, named in the failure report when the system
  // cannot say which file runs.
  const char* FileName;
  const char* Name;
  const char* Summary;     // what a run does, one sentence without its full stop
  const char* ManualPage;  // how to read its manual page
  const char* Version;
};

// Runs `body`, then delivers the held output. Returns the exit status: 0, or 1
// after a failure report on standard error. `program_name` is
// TProgram::FileName.
int RunProgram(void (*body)(), const char* program_name) noexcept;

// The same for a program's command line: the program takes no arguments and
// ignores them, except that a lone --help or --version writes the usage, or
// the name and version, in place of the run. The answer is checked output as
// every run's is, and ends the program without the closing wait.
int RunProgram(void (*body)(), const TProgram& program, int argc, const char* const* argv) noexcept;

// The report text for `failure`, as it goes to standard error. Returns its size.
std::size_t FormatFailureReport(const EFailure& failure, char* out, std::size_t size) noexcept;

}  // namespace morvu
