set(MORVU_TRIPLE powerpc64le-linux-gnu)
set(MORVU_PROCESSOR ppc64le)
set(MORVU_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
