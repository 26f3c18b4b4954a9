// Writes COUNT integers of 1 to 10 digits, about half of them negative, in
// lines of ten separated by blanks: the input of the scaling benchmark.
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_numbers COUNT > morvu_3_inp.txt\n");
    return 2;
  }
  long long count = std::atoll(argv[1]);
  std::mt19937_64 random(20261220);  // fixed, so every run measures the same bytes
  std::uniform_int_distribution<int> digits(1, 10);
  std::vector<char> out;
  out.reserve(1 << 20);
  for (long long i = 0; i < count; ++i) {
    int n = digits(random);
    std::int64_t limit = 1;
    for (int d = 1; d < n; ++d) limit *= 10;
    std::int64_t value = std::uniform_int_distribution<std::int64_t>(limit, limit * 10 - 1)(random);
    if (n == 10) value = std::min<std::int64_t>(value, 2147483647);
    if (random() & 1) value = -value;
    char text[24];
    char* end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end++ = (i % 10 == 9) ? '\n' : ' ';
    out.insert(out.end(), text, end);
    if (out.size() >= (1 << 20) - 32) {
      if (write(1, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 1;
      out.clear();
    }
  }
  if (write(1, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return 1;
  return 0;
}
