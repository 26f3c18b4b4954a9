// Names for the cases of parameterised tests: made from what a case holds, so
// they read in a failure line and stay the same from one build to the next.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace morvu::test {

// "carriage return, then end" -> "CarriageReturnThenEnd".
inline std::string CamelName(std::string_view words) {
  std::string name;
  bool capital = true;
  for (char c : words) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
      capital = true;
      continue;
    }
    name += capital ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    capital = false;
  }
  return name;
}

// {-7, 0, 42} -> "m7_0_42"; the empty list -> "Empty".
inline std::string ValuesName(const std::vector<std::int64_t>& values) {
  if (values.empty()) return "Empty";
  std::string name;
  for (std::int64_t value : values) {
    if (!name.empty()) name += '_';
    if (value < 0) name += 'm';
    name += std::to_string(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                                     : static_cast<std::uint64_t>(value));
  }
  return name;
}

// "-$1F" -> "MinusDollar1F"; a run of five or more equal bytes is named once
// with its length ("0Times300"); other bytes by their code ("ByteEF").
inline std::string BytesName(std::string_view bytes) {
  auto name_of = [](unsigned char c) -> std::string {
    if (std::isalnum(c) != 0) return std::string(1, static_cast<char>(c));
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
        char code[8];
        std::snprintf(code, sizeof code, "Byte%02X", c);
        return code;
      }
    }
  };
  std::string name;
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = bytes.find_first_not_of(bytes[at], at);
    if (end == std::string_view::npos) end = bytes.size();
    std::string one = name_of(static_cast<unsigned char>(bytes[at]));
    if (end - at >= 5) {
      if (!name.empty() && name.back() != '_') name += '_';
      name += one + "Times" + std::to_string(end - at) + (end < bytes.size() ? "_" : "");
    } else {
      for (std::size_t i = at; i < end; ++i) name += one;
    }
    at = end;
  }
  return name.empty() ? "Empty" : name;
}

}  // namespace morvu::test
