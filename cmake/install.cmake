# Installing the programs with their manual pages and documents, and the
# Debian package. Included at the end of the top-level CMakeLists.txt.
# Windows has a layout and packages of its own.
set(CPACK_MORVU_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_MORVU_CMAKE ${CMAKE_COMMAND})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/staged_files.cmake)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/install_windows.cmake)
  return()
endif()
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/install_web.cmake)
  return()
endif()
include(GNUInstallDirs)

set(MORVU_MAINTAINER "The morvu maintainers <maintainers@morvu.invalid>"
    CACHE STRING "Maintainer of the Debian package: a name and a mail address in <>")

set(MORVU_PAGE_SCRIPT ${PROJECT_SOURCE_DIR}/man/configure_page.cmake)
add_subdirectory(man)

# The copyright file takes the licence text from LICENSE, in the form of a
# Debian copyright file, which also serves an install outside a package.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(REMOVE_AT license_lines 0 1)  # the title and its blank line
set(MORVU_LICENSE_TEXT)
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    set(line ".")
  endif()
  string(APPEND MORVU_LICENSE_TEXT " ${line}\n")
endforeach()
string(STRIP "${MORVU_LICENSE_TEXT}" MORVU_LICENSE_TEXT)
set(MORVU_LICENSE_TEXT " ${MORVU_LICENSE_TEXT}")
set(docs ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in ${docs}/copyright @ONLY)
add_custom_command(
  OUTPUT ${docs}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/debian/changelog > ${docs}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  COMMENT "Compressing the changelog")
add_custom_target(morvu_changelog ALL DEPENDS ${docs}/changelog.gz)
# The Quick start builds only the run target; an install right after it needs
# the changelog too.
add_dependencies(run morvu_changelog)

# The folders the install puts files into: the record of an install into a
# prefix, which the uninstall reads, lists those the install made.
set(man1 ${CMAKE_INSTALL_MANDIR}/man1)
set(manifest_code "
  set(FOLDERS [[${CMAKE_INSTALL_BINDIR};${man1};${CMAKE_INSTALL_DOCDIR}]])
  set(DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
  set(VERSION ${PROJECT_VERSION})
  set(UNINSTALL [[${PROJECT_SOURCE_DIR}/packaging/uninstall.sh.in]])")
install(CODE "${manifest_code}
  set(STEP begin)
  include([[${PROJECT_SOURCE_DIR}/packaging/install_manifest.cmake]])")

foreach(program IN LISTS MORVU_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The page names the paths of the prefix installed to, which --prefix and
  # the package choose only now.
  install(CODE "
    set(PROGRAM ${program})
    set(SOURCE_DIR [[${PROJECT_SOURCE_DIR}/man]])
    set(VERSION ${PROJECT_VERSION})
    set(PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
    set(BINDIR [[${CMAKE_INSTALL_BINDIR}]])
    set(DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
    set(COMPRESS ON)
    set(OUTPUT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${man1}/${program}.1.gz\")
    message(STATUS \"Installing: \${OUTPUT}\")
    include([[${MORVU_PAGE_SCRIPT}]])
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES
         \"\${CMAKE_INSTALL_PREFIX}/${man1}/${program}.1.gz\")")
endforeach()

# CMAKE_INSTALL_DOCDIR is share/doc/morvu.
install(FILES ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt ${docs}/copyright
              ${docs}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The user's README, a text of its own for Linux (packaging/linux/README.txt)
# with the passages it shares with the Windows one, naming the paths of the
# prefix, and saying how this install is removed: by the uninstall script of
# an install into a prefix, or by the package manager.
install(CODE "
  set(SOURCE [[${PROJECT_SOURCE_DIR}/packaging/linux/README.txt]])
  set(SHARED [[${PROJECT_SOURCE_DIR}/packaging/windows/README.txt]])
  set(PROGRAMS [[${MORVU_PROGRAMS}]])
  set(VERSION ${PROJECT_VERSION})
  set(PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(BINDIR [[${CMAKE_INSTALL_BINDIR}]])
  set(DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
  set(DROP package)
  if(MORVU_STAGED)
    set(DROP prefix)
  endif()
  set(OUTPUT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/README\")
  message(STATUS \"Installing: \${OUTPUT}\")
  include([[${PROJECT_SOURCE_DIR}/packaging/user_text.cmake]])
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES
       \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/README\")")
install(CODE "${manifest_code}
  set(STEP end)
  include([[${PROJECT_SOURCE_DIR}/packaging/install_manifest.cmake]])")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvu)
set(CPACK_PACKAGE_VENDOR "The morvu maintainers")
set(CPACK_PACKAGE_CONTACT "${MORVU_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Five small console programs, each an exercise on a singly linked list of\n\
integers: a range filter (morvu_9), absolute-value insertion on integers\n\
read from a text file (morvu_3), last-negative removal (morvu_10),\n\
maximum-plus-one append (morvu_7) and a constant-difference test (morvu_5).\n\
Each program has a manual page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The programs are stripped; their debug information goes into the package
# morvu-dbgsym under /usr/lib/debug/.build-id/, where addr2line finds it for
# the installed program when it resolves a failure report's address.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_MORVU_DEBIAN_DIR ${PROJECT_SOURCE_DIR}/packaging/debian)
set(CPACK_MORVU_STATIC ${MORVU_STATIC})
set(CPACK_MORVU_OBJCOPY ${CMAKE_OBJCOPY})
# Before the times of every staged file are set.
list(PREPEND CPACK_PRE_BUILD_SCRIPTS ${CPACK_MORVU_DEBIAN_DIR}/stage.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CPACK_MORVU_DEBIAN_DIR}/dbgsym.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(MORVU_TESTS)
  add_subdirectory(packaging)
endif()
