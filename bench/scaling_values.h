// The values of morvu_3's output on the scaling benchmark's input: 1 to 10
// digits, equally often, half negative and each negative one followed by its
// absolute value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<std::int32_t> ScalingValues(std::size_t count) {
  std::mt19937 random(11);
  std::uniform_int_distribution<int> digits(1, 10);
  std::vector<std::int32_t> values;
  while (values.size() < count) {
    std::int64_t low = 1;
    for (int d = digits(random); d > 1; --d) low *= 10;
    std::int64_t value = std::uniform_int_distribution<std::int64_t>(low, 10 * low - 1)(random);
    value = std::min<std::int64_t>(value, 2147483647);
    if (random() & 1) values.push_back(static_cast<std::int32_t>(-value));
    values.push_back(static_cast<std::int32_t>(value));
  }
  return values;
}
