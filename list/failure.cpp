#include "list/failure.h"

#include <cstdio>
#include <cstring>

#include "list/platform.h"

namespace morvu {

namespace {
const char* FixedMessage(int code) noexcept {
  switch (code) {
    case kCodeFileNotFound:
      return "File not found";
    case kCodeInvalidFilename:
      return "Invalid filename";
    case kCodeTooManyOpenFiles:
      return "Too many open files";
    case kCodeAccessDenied:
      return "File access denied";
    case kCodeReadBeyondEnd:
      return "Read beyond end of file";
    case kCodeDiskFull:
      return "Disk full";
    case kCodeInvalidNumber:
      return "Invalid numeric input";
    default:
      return nullptr;
  }
}
}  // namespace

EInOutError::EInOutError(int code, const void* address) noexcept : EFailure(address), code_(code) {
  if (const char* fixed = FixedMessage(code)) {
    std::snprintf(message_, sizeof message_, "%s", fixed);
  } else {
    std::snprintf(message_, sizeof message_, "I/O error %d", code);
  }
}

void RaiseInOutError(int code, const void* address) {
  throw EInOutError(code, address);
}

// The exception is small and holds no heap memory; when malloc is exhausted the
// C++ runtime takes it from the emergency pool it reserves at start-up.
void RaiseOutOfMemory(const void* address) {
  throw EOutOfMemory(address);
}

}  // namespace morvu
