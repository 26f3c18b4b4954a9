// The input format read the plainest way, for the tests and the fuzzer to hold
// the loader to: cut at the end mark, split at separators, and each whole
// token read on its own, with no state kept between bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "list/platform/error_table.h"

namespace morvu::i32 {

struct TPlainReading {
  std::vector<std::int32_t> Values;
  int Code = 0;  // kCodeInvalidNumber at the first token that is no number
  friend bool operator==(const TPlainReading&, const TPlainReading&) = default;
};

// Reads one whole token; false when it is no number.
inline bool ParseWholeToken(std::string_view token, std::int32_t& value) {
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
  const auto bits = static_cast<std::uint32_t>(magnitude);
  value = static_cast<std::int32_t>(negative ? 0u - bits : bits);
  return true;
}

inline TPlainReading ReadPlainly(std::string_view bytes) {
  TPlainReading result;
  const std::size_t end = bytes.find('\x1a');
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
    if (!ParseWholeToken(bytes.substr(at, stop - at), value)) {
      result.Code = kCodeInvalidNumber;
      return result;
    }
    result.Values.push_back(value);
    at = stop;
  }
  return result;
}

}  // namespace morvu::i32
