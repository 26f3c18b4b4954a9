set(MORVU_TRIPLE mips64el-linux-gnuabi64)
set(MORVU_PROCESSOR mips64)
set(MORVU_QEMU qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
