# CPack runs this after staging the package's files: what belongs to the
# Debian package only, not to an install into a prefix.
if(NOT CPACK_MORVU_STATIC)
  return()  # the override is only for static programs
endif()
set(overrides "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/lintian/overrides")
file(MAKE_DIRECTORY "${overrides}")
file(COPY_FILE "${CPACK_MORVU_DEBIAN_DIR}/lintian-overrides" "${overrides}/morvu")
file(CHMOD "${overrides}/morvu" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
