# Shared part of the Debian cross toolchains: the including file sets
# MORVU_TRIPLE (the GNU triple of g++-<triple>), MORVU_PROCESSOR and
# MORVU_QEMU (the qemu-user program that runs the target's executables).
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
set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVU_QEMU} -L ${MORVU_SYSROOT})
