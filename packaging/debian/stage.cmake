# CPack runs this after staging the package's files: what belongs to the
# Debian package only, not to an install into a prefix.
# The compilers' notes of their versions (.comment) are of no use to the
# installed programs; Debian's package tools drop them when they strip, and
# so does the package here. The build-id, by which addr2line finds the debug
# file, stays.
file(GLOB programs "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_MORVU_OBJCOPY}" --remove-section=.comment "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy could not drop the .comment section of ${program}")
  endif()
endforeach()

if(NOT CPACK_MORVU_STATIC)
  return()  # the override is only for static programs
endif()
set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_MORVU_DEBIAN_DIR}/lintian-overrides" "${overrides}/morvu")
file(CHMOD "${overrides}/morvu" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
