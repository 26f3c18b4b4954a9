// Any bytes either load as a list or fail with exactly one EInOutError 106,
// the same whole or cut into blocks, and the same as a plain reading of the
// format that keeps every token whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "list/error_table.h"
#include "list/failure.h"
#include "list/node_arena.h"
#include "list/node_heap.h"
#include "morvu_3/loader.h"

namespace {

using morvu::i32::PNode;

struct TResult {
  std::vector<std::int32_t> Values;
  int Code = 0;
  bool operator==(const TResult&) const = default;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

TResult Collect(PNode head, int code) {
  TResult result{{}, code};
  if (head == nullptr) Fail("no header node");
  for (PNode node = head->Next; node != nullptr; node = node->Next) {
    result.Values.push_back(node->Value);
  }
  return result;
}

TResult LoadWhole(std::string_view bytes) {
  PNode head = nullptr;
  int code = 0;
  try {
    morvu::i32::LoadFromBytes(head, bytes);
  } catch (const morvu::EInOutError& e) {
    code = e.Code();
  }
  return Collect(head, code);
}

TResult LoadInPieces(std::string_view bytes) {
  static constexpr std::size_t kPieces[] = {1, 2, 3, 4, 5, 6, 7};
  PNode head = nullptr;
  int code = 0;
  try {
    morvu::i32::LoadFromBytes(head, bytes, kPieces);
  } catch (const morvu::EInOutError& e) {
    code = e.Code();
  }
  return Collect(head, code);
}

// Reads one whole token; false when it is no number.
bool ParseToken(std::string_view token, std::int32_t& value) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  unsigned base = 10;
  for (std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
    if (token.starts_with(prefix)) {
      base = 16;
      token.remove_prefix(prefix.size());
      break;
    }
  }
  if (token.empty()) return false;
  std::vector<unsigned> digits;
  for (char c : token) {
    unsigned d = 99;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    if (d >= base) return false;
    if (!digits.empty() || d != 0) digits.push_back(d);
  }
  if (digits.size() > (base == 16 ? 8u : 10u)) return false;
  std::uint64_t magnitude = 0;
  for (unsigned d : digits) magnitude = magnitude * base + d;
  if (base == 10 && magnitude > (negative ? 2147483648u : 2147483647u)) return false;
  std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

TResult Reference(std::string_view bytes) {
  TResult result;
  std::size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) <= 32) {
      ++at;
      continue;
    }
    std::size_t stop = at;
    while (stop < bytes.size() && static_cast<unsigned char>(bytes[stop]) > 32) ++stop;
    std::int32_t value;
    if (!ParseToken(bytes.substr(at, stop - at), value)) {
      result.Code = morvu::kCodeInvalidNumber;
      return result;
    }
    result.Values.push_back(value);
    at = stop;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // From the node arena the loader carves nodes with its cursor in a
  // register; from any other resource it asks for each one.
  TResult whole;
  {
    morvu::TNodeArena arena;
    std::pmr::memory_resource* previous = morvu::SetNodeResource(&arena);
    whole = LoadWhole(bytes);
    morvu::SetNodeResource(previous);
  }
  std::pmr::monotonic_buffer_resource heap;
  std::pmr::memory_resource* previous = morvu::SetNodeResource(&heap);
  TResult from_heap = LoadWhole(bytes);
  TResult pieces = LoadInPieces(bytes);
  morvu::SetNodeResource(previous);
  if (whole.Code != 0 && whole.Code != morvu::kCodeInvalidNumber) Fail("a code other than 106");
  if (!(whole == from_heap)) Fail("the result depends on where the nodes come from");
  if (!(whole == pieces)) Fail("the result depends on how the bytes are cut into blocks");
  if (!(whole == Reference(bytes))) Fail("the result differs from the plain reading");
  return 0;
}
