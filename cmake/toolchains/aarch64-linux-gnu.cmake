set(MORVU_TRIPLE aarch64-linux-gnu)
set(MORVU_PROCESSOR aarch64)
set(MORVU_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
