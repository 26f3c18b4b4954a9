// Standard output through the held buffer as the tests see it: what a file
// on standard output receives, and lists of elements that fill the buffer.
#pragma once

#include <fcntl.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

#include "list/format/element_format.h"
#include "list/runtime/std_output.h"
#include "tests/support/descriptors.h"
#include "tests/support/node_heap_fixture.h"
#include "tests/support/standard_streams.h"

namespace morvu::test {

// Runs `write` with standard output on a fresh file, closes standard output
// and returns what the file holds.
template <class TWrite>
std::string CaptureOutput(TWrite write) {
  TTempDir dir;
  TUniqueFd file = OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  {
    TStandardOutputTo redirect(file.Get());
    write();
    CloseStandardOutput();
  }
  file.Release();  // closed with standard output
  return ReadFile(dir.File("out"));
}

// Values of every length, about half negative, the same on every run.
inline TValues RandomValues(std::size_t count) {
  std::mt19937 random(99);
  TValues values(count);
  for (auto& v : values) v = static_cast<std::int32_t>(random() >> (random() % 32));
  return values;
}

// Eight "1 " and then "-2147483648 " until the last of them ends exactly at
// the end of the held buffer, where a room check off by one lets it pass
// unwritten; then one "1 " more.
inline TValues ExactFill() {
  TValues values(8, 1);
  values.resize(8 + (kHeldBufferSize - 16) / kMaxElementChars, INT32_MIN);
  values.push_back(1);
  return values;
}

// The element's text as the programs write it: the value and one blank.
inline std::string ElementText(std::int64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr) + " ";
}

inline std::string ElementsText(const TValues& values) {
  std::string text;
  for (std::int64_t v : values) text += ElementText(v);
  return text;
}

}  // namespace morvu::test
