set(MORVU_TRIPLE arm-linux-gnueabi)
set(MORVU_PROCESSOR armv5tel)
set(MORVU_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
