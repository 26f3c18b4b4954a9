# The Windows programs as a folder: the five programs, LICENSE, README.md and
# the manual pages as plain text, all at the top; packed as a ZIP and as a
# 64-bit NSIS installer. Included by cmake/install.cmake.
find_program(MORVU_GROFF groff REQUIRED)

# Each page is made for the folder it lies in, then set as plain ASCII text
# with CR LF line ends, which every Windows viewer shows.
set(text_pages)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  set(text ${PROJECT_BINARY_DIR}/man/${program}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=${program} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/man
            -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION} -DPREFIX=. -DBINDIR=. -DDOCDIR=.
            -P ${PROJECT_SOURCE_DIR}/man/configure_page.cmake
    COMMAND sh -c "'${MORVU_GROFF}' -man -Tascii -P-cbou '${page}' | sed 's/$/\\r/' > '${text}'"
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${program}.1.in ${PROJECT_SOURCE_DIR}/man/configure_page.cmake
    COMMENT "Manual page ${program} as text" VERBATIM)
  list(APPEND text_pages ${text})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${text_pages})

foreach(program IN LISTS MORVU_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION .)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt ${text_pages}
        DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME morvu)
set(CPACK_PACKAGE_VENDOR "The morvu maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME morvu-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY morvu)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Everything at the top of the ZIP, not in a folder of the package's name.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# A 64-bit installer, into "Program Files", not "Program Files (x86)": the
# default 32-bit one does not even start where Windows has no 32-bit part.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "morvu ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "morvu")
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake)
set(CPACK_NSIS_EXECUTABLE ${PROJECT_SOURCE_DIR}/packaging/makensis.sh)
include(CPack)
