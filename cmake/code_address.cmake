# A dynamically linked program that is not position-independent, which flags
# from outside can make of one (-no-pie), runs at the addresses it was linked
# for, and its failure report gives the absolute address of the code. Where the
# linker places code at or above 4 GiB (mips64el puts it at 0x120000000) that
# address has more than the report's eight hexadecimal digits, so such a build
# is refused here rather than made. Included by cmake/morvu.cmake where the
# programs link dynamically; sets nothing.
set(probe_dir ${PROJECT_BINARY_DIR}/CMakeFiles/code_address)
try_compile(linked ${probe_dir}/build SOURCES ${CMAKE_CURRENT_LIST_DIR}/probes/code_address.cpp
            COMPILE_DEFINITIONS -fPIE LINK_OPTIONS ${MORVU_PROGRAM_LINK_OPTIONS}
            LINK_LIBRARIES ${CMAKE_CXX_STANDARD_LIBRARIES}
            COPY_FILE ${probe_dir}/probe OUTPUT_VARIABLE log)
if(NOT linked)
  message(FATAL_ERROR "Cannot link a program as the programs are linked:\n${log}")
endif()

# The ELF header: class (1: 32-bit, 2: 64-bit) and byte order (1: little) at
# bytes 4 and 5, the type (2: executable, not position-independent) at 16, the
# entry address at 24.
file(READ ${probe_dir}/probe header LIMIT 32 HEX)
string(SUBSTRING "${header}" 8 2 class)
string(SUBSTRING "${header}" 10 2 order)
string(SUBSTRING "${header}" 32 4 type)
string(SUBSTRING "${header}" 48 16 entry)
if(order STREQUAL "01")
  string(REGEX REPLACE "(..)(..)" "\\2\\1" type "${type}")
  string(REGEX REPLACE "(..)(..)(..)(..)(..)(..)(..)(..)" "\\8\\7\\6\\5\\4\\3\\2\\1" entry
         "${entry}")
endif()
if(class STREQUAL "02" AND type STREQUAL "0002" AND NOT entry MATCHES "^00000000")
  message(FATAL_ERROR
    "The programs would not be position-independent and their code would lie at "
    "0x${entry}, above 4 GiB, where a failure report's eight hexadecimal digits "
    "cannot hold its address. Leave out -no-pie, link statically (MORVU_STATIC=ON), "
    "or place the code lower with -Wl,-Ttext-segment=0x10000000 in "
    "CMAKE_EXE_LINKER_FLAGS.")
endif()
