// The failures that end a program, and the one node storage raises. They hold
// no heap memory, so one can be raised, copied and reported when the heap is
// exhausted.
#pragma once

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

class EOutOfMemory final : public EFailure {
 public:
  explicit EOutOfMemory(const void* address) noexcept : EFailure(address) {}
  const char* ClassName() const noexcept override { return "EOutOfMemory"; }
  const char* what() const noexcept override { return "Out of memory"; }
};

// Raises at the statement whose return address is `address`.
[[noreturn]] void RaiseOutOfMemory(const void* address);

}  // namespace morvu
