set(MORVU_TRIPLE arm-linux-gnueabihf)
set(MORVU_PROCESSOR armv7l)
set(MORVU_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
