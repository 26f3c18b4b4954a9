// Names of table cases, made from the case's own bytes or values, so a name
// says which case failed and is the same in every build (`ctest -R` finds a
// name from an old log). GoogleTest takes letters, digits and '_' only.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morvu::test {

// "-$1F" gives "MinusDollar1F"; a run of five or more equal bytes is named
// once with its length ("0Times300"); other bytes by their hex code ("ByteEF").
inline std::string CaseNameOfBytes(std::string_view bytes) {
  auto name_of = [](unsigned char c) -> std::string {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      return std::string(1, static_cast<char>(c));
    }
    switch (c) {
      case '+':
        return "Plus";
      case '-':
        return "Minus";
      case '$':
        return "Dollar";
      case '.':
        return "Dot";
      case ',':
        return "Comma";
      case ' ':
        return "Blank";
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "Byte%02X", c);
        return hex;
      }
    }
  };
  std::string name;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t run = bytes.find_first_not_of(bytes[at], at);
    if (run == std::string_view::npos) run = bytes.size();
    std::size_t length = run - at;
    std::string one = name_of(static_cast<unsigned char>(bytes[at]));
    if (length >= 5) {
      if (!name.empty() && name.back() != '_') name += '_';
      name += one + "Times" + std::to_string(length) + (run < bytes.size() ? "_" : "");
    } else {
      for (std::size_t i = 0; i < length; ++i) name += one;
    }
    at = run;
  }
  return name.empty() ? "Empty" : name;
}

// {3, -1, 0} gives "3_m1_0"; the empty list "Empty".
template <class V>
std::string CaseNameOfValues(const std::vector<V>& values) {
  std::string name;
  for (V v : values) {
    if (!name.empty()) name += '_';
    long long value = static_cast<long long>(v);
    name += value < 0 ? "m" + std::to_string(-value) : std::to_string(value);
  }
  return name.empty() ? "Empty" : name;
}

}  // namespace morvu::test
