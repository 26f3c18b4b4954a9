# How a program of the set and a test are made, for every folder of the tree.
# Included at the top, before any folder, so that no folder has to come first.

# morvu_platform_sources(OUT COMMON... [POSIX sources...] [WIN32 sources...]
#                        [WEB sources...])
# The sources of a target for this platform: the common ones and those of the
# POSIX, the Win32 or the web platform layer. Every choice among them is made
# here.
function(morvu_platform_sources out)
  cmake_parse_arguments(arg "" "" "POSIX;WIN32;WEB" ${ARGN})
  set(sources ${arg_UNPARSED_ARGUMENTS})
  if(WIN32)
    list(APPEND sources ${arg_WIN32})
  elseif(EMSCRIPTEN)
    list(APPEND sources ${arg_WEB})
  else()
    list(APPEND sources ${arg_POSIX})
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Static and position-independent where the C library has the start files for
# it; Debian's s390x, armhf, armel, ppc64el, mips64el and riscv64 cross
# libraries have not, and there a plain static executable, loaded at the
# addresses it was linked for, takes its place. Its code is placed below 4 GiB,
# where the report's eight hexadecimal digits hold an address (the linker puts
# mips64el's at 0x120000000 unless told).
if(EMSCRIPTEN)
  # A module's link options are cmake/web.cmake's.
  set(MORVU_PROGRAM_LINK_OPTIONS)
elseif(MORVU_STATIC AND WIN32)
  # MinGW links -static-pie without complaint but leaves the C++ runtime a DLL.
  set(MORVU_PROGRAM_LINK_OPTIONS -static)
elseif(MORVU_STATIC)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS -fPIE)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  check_cxx_source_compiles([[
    #include <stdexcept>
    int main(int argc, char**) {
      try {
        if (argc > 0) throw std::runtime_error("unwinds");
      } catch (const std::exception&) {
        return 0;
      }
      return 1;
    }]] MORVU_HAVE_STATIC_PIE)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(MORVU_HAVE_STATIC_PIE)
    set(MORVU_PROGRAM_LINK_OPTIONS -static-pie)
  else()
    set(MORVU_PROGRAM_LINK_OPTIONS -static -Wl,-Ttext-segment=0x10000000)
  endif()
else()
  set(MORVU_PROGRAM_LINK_OPTIONS -pie)
  include(${CMAKE_CURRENT_LIST_DIR}/code_address.cmake)
endif()

# morvu_describe_program(TARGET PROGRAM)
# Gives TARGET, an executable of PROGRAM, its MORVU_PROGRAM: TARGET's own file
# name, and PROGRAM's words, manual page and version.
function(morvu_describe_program target program)
  set(summary "${MORVU_SUMMARY_${program}}")
  string(SUBSTRING "${summary}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  if(WIN32)
    set(manual_page "${program}.txt, in the folder of the programs")
  else()
    set(manual_page "man ${program}")
  endif()
  set(fields "$<TARGET_FILE_NAME:${target}>" ${program} "${first}${rest}" "${manual_page}"
             ${PROJECT_VERSION})
  list(JOIN fields "\", \"" fields)
  target_compile_definitions(${target} PRIVATE "MORVU_PROGRAM={\"${fields}\"}")
endfunction()

# morvu_add_program(NAME OPERATIONS sources... TESTS sources... POSIX_TESTS sources...)
# A program of the set, in its folder: its operations become the library
# NAME_ops over the list core, main.cpp the program, and the tests beside them
# the test NAME_test; POSIX_TESTS, which work on descriptors of their own, are
# left out of a Windows build. The program reaches the runtime as
# MORVU_PROGRAM, a morvu::TProgram (list/runtime/program.h): its file name, which the
# failure report names when the system cannot say which file runs, and what
# --help and --version answer: the words of its row in MORVU_PROGRAM_TABLE,
# where this build's install puts its manual page, and the project's version.
function(morvu_add_program name)
  cmake_parse_arguments(arg "" "" "OPERATIONS;TESTS;POSIX_TESTS" ${ARGN})
  add_library(${name}_ops STATIC ${arg_OPERATIONS})
  target_link_libraries(${name}_ops PUBLIC morvu_list)
  add_executable(${name} main.cpp)
  target_link_libraries(${name} PRIVATE ${name}_ops)
  target_link_options(${name} PRIVATE ${MORVU_PROGRAM_LINK_OPTIONS})
  morvu_describe_program(${name} ${name})
  if(MORVU_TESTS)
    morvu_add_test(${name}_test SOURCES ${arg_TESTS} POSIX ${arg_POSIX_TESTS} LIBS ${name}_ops)
  endif()
endfunction()

# morvu_add_test(NAME SOURCES... [POSIX|WIN32|WEB sources...] [LIBS libs...]
#                [PROGRAMS programs...] [LABELS labels...])
# One GoogleTest executable over the shared test support (tests/), with the
# sources of this platform; PROGRAMS are built before it runs. Every
# parameterised suite names its cases, so the names ctest shows are those
# names alone, the same in every build. Each test is labelled with the room it
# stands in, the top folder of its sources (list, morvu_3, tests, ...), so
# `ctest -L '^morvu_3$'` runs one room's tests.
function(morvu_add_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;POSIX;WIN32;WEB;LIBS;PROGRAMS;LABELS" ${ARGN})
  file(RELATIVE_PATH room ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" room "${room}")
  morvu_platform_sources(sources ${arg_SOURCES} POSIX ${arg_POSIX} WIN32 ${arg_WIN32}
                         WEB ${arg_WEB})
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE morvu_test_support GTest::gtest_main ${arg_LIBS})
  if(arg_PROGRAMS)
    add_dependencies(${name} ${arg_PROGRAMS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300 LABELS "${arg_LABELS};${room}")
endfunction()
