# The web build's package: the site as one ZIP, morvu-<version>-web.zip, whose
# folder of that name any static host serves as it is. Included by
# install.cmake.
set(web_package morvu-${PROJECT_VERSION}-web)
set(web_zip ${PROJECT_BINARY_DIR}/${web_package}.zip)
set(web_stage ${PROJECT_BINARY_DIR}/package)
# Beside the site, a short README (what the page does, and to open
# index.html) and the licence, with CR LF line ends as the Windows texts have
# them; the entries in order of name with the commit's time, so that a
# commit gives the same ZIP wherever and whenever it is built.
set(web_folder ${web_stage}/${web_package})
string(REPLACE ";" "," web_programs "${MORVU_PROGRAMS}")
set(text_script ${PROJECT_SOURCE_DIR}/packaging/user_text.cmake)
add_custom_command(
  OUTPUT ${web_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_zip} ${web_stage}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MORVU_SITE_DIR} ${web_folder}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/packaging/web/README.txt
          -DSHARED=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
          "-DPROGRAMS=${web_programs}" -DVERSION=${PROJECT_VERSION} -DCRLF=ON
          -DOUTPUT=${web_folder}/README.txt -P ${text_script}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/LICENSE -DCRLF=ON
          -DOUTPUT=${web_folder}/LICENSE.txt -P ${text_script}
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${web_folder} -DZIP=${web_zip}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake
  DEPENDS ${MORVU_SITE_FILES} ${PROJECT_SOURCE_DIR}/packaging/web/README.txt
          ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
          ${text_script} ${PROJECT_SOURCE_DIR}/cmake/drop_blocks.cmake
          ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake
          ${PROJECT_SOURCE_DIR}/packaging/commit_time.cmake
  COMMENT "Packing the site into ${web_zip}" VERBATIM)
add_custom_target(morvu_web_zip ALL DEPENDS ${web_zip})
