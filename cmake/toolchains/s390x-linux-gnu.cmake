set(MORVU_TRIPLE s390x-linux-gnu)
set(MORVU_PROCESSOR s390x)
set(MORVU_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu.cmake)
