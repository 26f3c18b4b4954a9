set(MORVU_TRIPLE mipsel-linux-gnu)
set(MORVU_PROCESSOR mipsel)
set(MORVU_QEMU qemu-mipsel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
