// The failures that end a program. They hold no heap memory, so one can be
// raised, copied and reported when the heap is exhausted.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>

namespace morvu {

class EFailure : public std::exception {
 public:
  explicit EFailure(const void* address) noexcept : CodeAddress(address) {}
  virtual const char* ClassName() const noexcept = 0;
  const char* what() const noexcept override = 0;
  // The code address the failure was raised at.
  const void* Address() const noexcept { return CodeAddress; }

 private:
  const void* CodeAddress;
};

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

class EOutOfMemory final : public EFailure {
 public:
  explicit EOutOfMemory(const void* address) noexcept : EFailure(address) {}
  const char* ClassName() const noexcept override { return "EOutOfMemory"; }
  const char* what() const noexcept override { return "Out of memory"; }
};

// Raise at the statement whose return address is `address`.
[[noreturn]] void RaiseInOutError(int code, const void* address);
[[noreturn]] void RaiseOutOfMemory(const void* address);

// The return address of a call, moved past what still belongs to the call.
// On 64-bit PowerPC a call to a function of another file is followed by the
// slot where the linker reloads the caller's TOC pointer when the callee's
// differs, a nop when it does not; the call's statement ends after the slot.
inline const void* PastCall(const void* return_address) noexcept {
#if defined(__powerpc64__) && defined(_CALL_ELF) && _CALL_ELF == 2
  constexpr std::uint32_t kNop = 0x60000000;
  constexpr std::uint32_t kReloadToc = 0xE8410018;  // ld r2,24(r1)
  std::uint32_t slot;
  std::memcpy(&slot, return_address, sizeof slot);
  if (slot == kNop || slot == kReloadToc) return static_cast<const char*>(return_address) + 4;
#endif
  return return_address;
}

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

// The address just after the call of the function this is used in.
#define MORVU_CALLER_ADDRESS() \
  ::morvu::PastCall(__builtin_extract_return_addr(__builtin_return_address(0)))

// The check after a statement: raises EInOutError `code` at `address`, unless
// `code` is 0.
[[gnu::always_inline]] inline void CheckInOut(int code, const void* address) {
  if (code != 0) [[unlikely]]
    RaiseInOutError(code, address);
}

}  // namespace morvu
