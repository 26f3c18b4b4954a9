// Byte strings as names of table cases: readable in a failure line, usable
// with `ctest -R`, and the same in every build.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace morvu::test {

// Letters and digits stand as they are, other characters by name ("Plus",
// "Dot", "LF", "Byte7F") and a run of more than eight as its length: "-" and 300 zeros
// and "5" is "Minus_300x0_5".
inline std::string BytesName(std::string_view bytes) {
  std::string name;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[at]);
    std::size_t run = 1;
    while (at + run < bytes.size() && bytes[at + run] == bytes[at]) ++run;
    std::string piece;
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      piece = std::string(1, static_cast<char>(c));
    } else if (c == '+') {
      piece = "Plus";
    } else if (c == '-') {
      piece = "Minus";
    } else if (c == '$') {
      piece = "Dollar";
    } else if (c == '.') {
      piece = "Dot";
    } else if (c == ',') {
      piece = "Comma";
    } else if (c == ' ') {
      piece = "Blank";
    } else if (c == '\t') {
      piece = "Tab";
    } else if (c == '\r') {
      piece = "CR";
    } else if (c == '\n') {
      piece = "LF";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "Byte%02X", c);
      piece = hex;
    }
    if (run > 8) {
      if (!name.empty()) name += '_';
      name += std::to_string(run) + "x" + piece + "_";
      at += run;
    } else {
      name += piece;
      at += 1;
    }
  }
  if (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

}  // namespace morvu::test
