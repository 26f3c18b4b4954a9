// The web layer under Node.js, on the descriptors Node's fs gives it.
#include <gtest/gtest.h>
