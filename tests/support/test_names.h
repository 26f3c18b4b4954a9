// Names for the cases of parameterised tests: made from what a case holds, so
// they read in a failure line and stay the same from one build to the next.
#pragma once

#include <cctype>
#include <cstdint>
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

}  // namespace morvu::test
