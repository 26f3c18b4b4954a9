/*
 * Builds and throws the input/output failure; its text is copied into the object's own buffer at
 * construction, so asking for it later allocates nothing.
 */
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

}  // namespace morvu
