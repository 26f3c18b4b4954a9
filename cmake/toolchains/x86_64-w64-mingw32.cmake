# Windows on x86-64, with Debian's MinGW-w64 cross compiler: the target
# windows of tests/foreign/targets.txt. The -posix compilers: the default ones
# come without std::mutex, which GoogleTest needs. The programs and tests run
# under Wine.
set(MORVU_TARGET windows)
include(${CMAKE_CURRENT_LIST_DIR}/foreign_target.cmake)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MORVU_PROCESSOR})

set(CMAKE_C_COMPILER ${MORVU_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORVU_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORVU_TRIPLE}-windres)
set(CMAKE_ADDR2LINE ${MORVU_TRIPLE}-addr2line)

set(CMAKE_FIND_ROOT_PATH /usr/${MORVU_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable, the tests included, is linked -static: a program that finds
# no libstdc++-6.dll or libwinpthread-1.dll beside it exits at once with no
# word. Wine starts in the environment of tests/foreign/wine.sh, in a prefix
# under the build tree (cmake/wine_prefix.cmake makes it).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(MORVU_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
set(MORVU_WINE ${CMAKE_CURRENT_LIST_DIR}/../../tests/foreign/wine.sh ${MORVU_EMULATOR})
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${MORVU_WINEPREFIX} ${MORVU_WINE})
