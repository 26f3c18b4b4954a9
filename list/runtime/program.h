// The top of every program: the one place failures are caught and reported.
#pragma once

#include <cstddef>

#include "list/runtime/failure.h"

namespace morvu {

// Runs `body`, then delivers the held output. Returns the exit status: 0, or 1
// after a failure report on standard error. `program_name` is the executable's
// file name as the build gives it (MORVU_PROGRAM_NAME), named in the report when
// the system cannot say which file runs.
int RunProgram(void (*body)(), const char* program_name) noexcept;

// The report text for `failure`, as it goes to standard error. Returns its size.
std::size_t FormatFailureReport(const EFailure& failure, char* out, std::size_t size) noexcept;

}  // namespace morvu
