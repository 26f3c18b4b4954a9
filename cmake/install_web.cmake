# The web build's package: the site as one ZIP, morvu-<version>-web.zip, that
# any static host serves as it is. Included by install.cmake.
set(web_zip ${PROJECT_BINARY_DIR}/morvu-${PROJECT_VERSION}-web.zip)
add_custom_command(
  OUTPUT ${web_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${web_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR} ${CMAKE_COMMAND} -E tar cf ${web_zip}
          --format=zip site
  DEPENDS morvu_site
  COMMENT "Packing the site into ${web_zip}")
add_custom_target(morvu_web_zip ALL DEPENDS ${web_zip})
