// Eight bytes at an odd address, so a word load that needs alignment fails the
// test that reads them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

namespace morvu::test {

class TEightBytes {
 public:
  explicit TEightBytes(std::string_view bytes) {
    EXPECT_EQ(bytes.size(), 8u);
    std::memcpy(Storage + 1, bytes.data(), 8);
  }
  const unsigned char* Get() const { return Storage + 1; }

 private:
  alignas(8) unsigned char Storage[9] = {};
};

}  // namespace morvu::test
