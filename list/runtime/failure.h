// The failure of a checked input/output statement, and the rule every checked
// statement follows. EFailure, the base of the failures that end a program,
// lives with EOutOfMemory in node storage, which raises that one
// (list/nodes/out_of_memory.h).
#pragma once

#include "list/nodes/out_of_memory.h"
#include "list/platform/code_address.h"

namespace morvu {

class EInOutError final : public EFailure {
 public:
  EInOutError(int code, const void* address) noexcept;
  const char* ClassName() const noexcept override { return "EInOutError"; }
  const char* what() const noexcept override { return MessageText; }
  int Code() const noexcept { return ErrorCode; }

 private:
  int ErrorCode;
  char MessageText[32];
};

// Raises at the statement whose return address is `address`.
[[noreturn]] void RaiseInOutError(int code, const void* address);

// The checked-statement rule. A failure report names the failed statement by
// the address just after its call, so that address is right only while:
// - every statement that can fail is a [[gnu::noinline]] function that takes
//   MORVU_CALLER_ADDRESS() itself and raises at it;
// - every helper between the caller and that function is always inlined
//   (NewNode, WriteElement), so the statement's call is the caller's own;
// - sibling calls are off (-fno-optimize-sibling-calls, CMakeLists.txt): a
//   call that ends its function would become a jump, and the address would be
//   in the caller's caller.
// A check is spelled CheckInOut(code, MORVU_CALLER_ADDRESS()).

// The check after a statement: raises EInOutError `code` at `address`, unless
// `code` is 0.
[[gnu::always_inline]] inline void CheckInOut(int code, const void* address) {
  if (code != 0) [[unlikely]]
    RaiseInOutError(code, address);
}

}  // namespace morvu
