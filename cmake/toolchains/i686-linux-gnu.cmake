set(MORVU_TRIPLE i686-linux-gnu)
set(MORVU_PROCESSOR i686)
set(MORVU_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
