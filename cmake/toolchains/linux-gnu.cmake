# The Debian cross toolchains, one for every target of kind qemu in
# tests/foreign/targets.txt: MORVU_TARGET (a cache variable, which the
# cross-NAME presets set) names the row.
include(${CMAKE_CURRENT_LIST_DIR}/foreign_target.cmake)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MORVU_PROCESSOR})

set(CMAKE_C_COMPILER ${MORVU_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MORVU_TRIPLE}-g++)
set(CMAKE_ADDR2LINE ${MORVU_TRIPLE}-addr2line)

# Debian installs the target's C library and headers here.
set(MORVU_SYSROOT /usr/${MORVU_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${MORVU_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The test executables are linked dynamically against the target's C and C++
# runtimes, which qemu finds under -L.
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVU_EMULATOR} -L ${MORVU_SYSROOT})
