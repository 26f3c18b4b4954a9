# Packs a site folder as PACKAGE.zip in the build tree, its one top folder
# PACKAGE: the site with a short README (what the page does, and to open
# index.html) and the licence beside it, with CR LF line ends as the Windows
# texts have them, and the entries in order of name with the commit's time,
# so that a commit gives the same ZIP wherever and whenever it is built.
# DROP names the README's passages this package leaves out. Included by
# install_web.cmake (the site) and lab.cmake (the site with the lab).
function(morvu_site_zip target package site_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "DEPENDS;DROP")
  set(zip ${PROJECT_BINARY_DIR}/${package}.zip)
  set(stage ${PROJECT_BINARY_DIR}/${package}-stage)
  set(folder ${stage}/${package})
  set(text_script ${PROJECT_SOURCE_DIR}/packaging/user_text.cmake)
  string(REPLACE ";" "," programs "${MORVU_PROGRAMS}")
  add_custom_command(
    OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${zip} ${stage}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${site_dir} ${folder}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/packaging/web/README.txt
            -DSHARED=${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
            "-DPROGRAMS=${programs}" "-DDROP=${arg_DROP}" -DVERSION=${PROJECT_VERSION} -DCRLF=ON
            -DOUTPUT=${folder}/README.txt -P ${text_script}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/LICENSE -DCRLF=ON
            -DOUTPUT=${folder}/LICENSE.txt -P ${text_script}
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DZIP=${zip}
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    DEPENDS ${arg_DEPENDS} ${PROJECT_SOURCE_DIR}/packaging/web/README.txt
            ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt ${PROJECT_SOURCE_DIR}/LICENSE
            ${text_script} ${PROJECT_SOURCE_DIR}/cmake/drop_blocks.cmake
            ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake
            ${PROJECT_SOURCE_DIR}/packaging/commit_time.cmake
    COMMENT "Packing ${site_dir} into ${zip}" VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${zip})
endfunction()
