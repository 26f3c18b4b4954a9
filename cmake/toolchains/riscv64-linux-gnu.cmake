set(MORVU_TRIPLE riscv64-linux-gnu)
set(MORVU_PROCESSOR riscv64)
set(MORVU_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
