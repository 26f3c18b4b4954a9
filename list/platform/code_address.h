// The code address of a call, which a failure report names its statement by
// (the checked-statement rule in list/runtime/failure.h).
#pragma once

#include <cstdint>
#include <cstring>

namespace morvu {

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

// The address just after the call of the function this is used in.
#define MORVU_CALLER_ADDRESS() \
  ::morvu::PastCall(__builtin_extract_return_addr(__builtin_return_address(0)))

}  // namespace morvu
