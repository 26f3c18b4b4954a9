# The web build's package: the site as one ZIP, morvu-<version>-web.zip, whose
# folder of that name any static host serves as it is. Included by
# install.cmake.
set(web_package morvu-${PROJECT_VERSION}-web)
set(web_zip ${PROJECT_BINARY_DIR}/${web_package}.zip)
set(web_stage ${PROJECT_BINARY_DIR}/package)
add_custom_command(
  OUTPUT ${web_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_zip} ${web_stage}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MORVU_SITE_DIR} ${web_stage}/${web_package}
  COMMAND ${CMAKE_COMMAND} -E chdir ${web_stage} ${CMAKE_COMMAND} -E tar cf ${web_zip}
          --format=zip ${web_package}
  DEPENDS ${MORVU_SITE_FILES}
  COMMENT "Packing the site into ${web_zip}")
add_custom_target(morvu_web_zip ALL DEPENDS ${web_zip})
