# WebAssembly with Debian's emscripten: the programs and the unit tests become
# modules that Node.js runs (the tests through CMAKE_CROSSCOMPILING_EMULATOR)
# and a page loads.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Node.js 20 fetches the .wasm by URL, which a plain path is not; without its
# fetch it reads the file from disk.
set(CMAKE_CROSSCOMPILING_EMULATOR node --no-experimental-fetch CACHE STRING
    "Runs the target's executables" FORCE)

# The failure report travels as a C++ exception, caught in the JavaScript
# way: wasm's own exceptions together with ASYNCIFY break wasm-opt of 3.1.6.
set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions -sALLOW_MEMORY_GROWTH=1")

# The linker runs parts of itself under Node.js, which finds Debian's modules
# only there.
set(ENV{NODE_PATH} /usr/share/nodejs)
