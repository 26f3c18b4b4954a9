# Installing the programs with their manual pages, and the Debian package.
# Included at the end of the top-level CMakeLists.txt, once MORVU_PROGRAMS is known.
include(GNUInstallDirs)

foreach(program IN LISTS MORVU_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# CMAKE_INSTALL_DOCDIR is share/doc/morvu.
if(EXISTS ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvu)
set(CPACK_PACKAGE_VENDOR "morvu maintainers")
set(CPACK_PACKAGE_CONTACT "morvu maintainers <morvu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Five small console programs, each an exercise on a singly linked list of\n\
integers: a range filter (morvu_9), absolute-value insertion on integers\n\
read from a text file (morvu_3), last-negative removal (morvu_10),\n\
maximum-plus-one append (morvu_7) and a constant-difference test (morvu_5).\n\
Each program has a manual page.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The failure report's address is resolved with addr2line against the
# installed program, so the debug information stays in it.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(MORVU_TESTS)
  add_subdirectory(packaging)
endif()
