// std::pmr where the C++ library has it, else its earlier experimental form
// (emscripten's libc++ 13), as morvu::pmr.
#pragma once

#if __has_include(<memory_resource>)
#include <memory_resource>
namespace morvu {
namespace pmr = std::pmr;
}
#else
#include <experimental/memory_resource>
namespace morvu {
namespace pmr = std::experimental::pmr;
}
#endif
