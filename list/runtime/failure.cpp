#include "list/runtime/failure.h"

#include <cstdio>
#include <cstring>

#include "list/platform/error_table.h"

namespace morvu {

EInOutError::EInOutError(int code, const void* address) noexcept
    : EFailure(address), ErrorCode(code) {
  if (const char* fixed = FixedMessage(code)) {
    std::snprintf(MessageText, sizeof MessageText, "%s", fixed);
  } else {
    std::snprintf(MessageText, sizeof MessageText, "I/O error %d", code);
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
