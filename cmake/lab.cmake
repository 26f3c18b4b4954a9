# "Write it yourself" (web/lab/): a learner's operation compiled in the page
# by a C++ compiler built as WebAssembly, the npm package that
# web/lab/package-lock.json pins (`npm ci --prefix web/lab`, which .ci/run
# does). It is some 100 MB, sixty times the site, so it ships apart: lab-site/
# is the plain site with lab/ in it, packed as morvu-<version>-lab.zip; the
# plain site and its ZIP stay as they are. Included by the top-level
# CMakeLists.txt after web.cmake, whose operation files it takes.
set(lab_sources ${PROJECT_SOURCE_DIR}/web/lab)
set(lab_package_dir ${lab_sources}/node_modules/@yowasp/clang)
if(NOT EXISTS ${lab_package_dir}/gen/bundle.js)
  message(STATUS "The lab's compiler is not installed (npm ci --prefix web/lab): no lab-site")
  return()
endif()
file(READ ${lab_package_dir}/package.json lab_package_json)
string(JSON LAB_COMPILER_VERSION GET "${lab_package_json}" version)
string(JSON LAB_COMPILER_AUTHOR GET "${lab_package_json}" author)
set(MORVU_LAB_SITE_DIR ${PROJECT_BINARY_DIR}/lab-site)
set(lab_dir ${MORVU_LAB_SITE_DIR}/lab)

set(lab_operations)
set(lab_operation_files)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(operation ${stepped_${program}})
  string(REGEX REPLACE "\\.cpp$" ".h" operation_header ${operation})
  list(APPEND lab_operations ${program}=${operation})
  list(APPEND lab_operation_files ${PROJECT_SOURCE_DIR}/${operation}
       ${PROJECT_SOURCE_DIR}/${operation_header})
endforeach()

set(lab_files view.js lab.css lab.js lab_steps.js words.js worker.js compiler.mjs)
set(lab_copies ${lab_dir}/index.html)
foreach(file IN LISTS lab_files)
  list(APPEND lab_copies ${lab_dir}/${file})
  add_custom_command(OUTPUT ${lab_dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${lab_sources}/${file} ${lab_dir}/${file}
                     DEPENDS ${lab_sources}/${file})
endforeach()
# The project's own stepping, which the lab's worker runs on a learner's code.
foreach(file IN ITEMS step_source.js step_table.js step_reader.js)
  list(APPEND lab_copies ${lab_dir}/${file})
  add_custom_command(OUTPUT ${lab_dir}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_sources}/${file} ${lab_dir}/${file}
                     DEPENDS ${web_sources}/${file})
endforeach()
# The lab's page with the site's step view in it.
add_custom_command(OUTPUT ${lab_dir}/index.html
                   COMMAND ${Python3_EXECUTABLE} ${lab_sources}/lab_sources.py --page
                           ${lab_sources}/index.html ${web_sources}/index.html ${lab_dir}/index.html
                   DEPENDS ${lab_sources}/index.html ${web_sources}/index.html ${lab_sources}/lab_sources.py)
set(lab_compiler_files bundle.js llvm.core.wasm llvm.core2.wasm llvm.core3.wasm llvm.core4.wasm
                       llvm-resources.tar)
foreach(file IN LISTS lab_compiler_files)
  list(APPEND lab_copies ${lab_dir}/compiler/${file})
  add_custom_command(OUTPUT ${lab_dir}/compiler/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${lab_package_dir}/gen/${file}
                             ${lab_dir}/compiler/${file}
                     DEPENDS ${lab_package_dir}/gen/${file})
endforeach()
configure_file(${lab_sources}/COMPILER-LICENSE.in ${PROJECT_BINARY_DIR}/web/COMPILER-LICENSE @ONLY)
add_custom_command(
  OUTPUT ${lab_dir}/compiler/LICENSE ${lab_dir}/sources.js
  COMMAND ${CMAKE_COMMAND} -E cat ${PROJECT_BINARY_DIR}/web/COMPILER-LICENSE
          /usr/share/common-licenses/Apache-2.0 > ${lab_dir}/compiler/LICENSE
  COMMAND ${Python3_EXECUTABLE} ${lab_sources}/lab_sources.py ${PROJECT_SOURCE_DIR}
          ${lab_dir}/sources.js ${lab_operations}
  DEPENDS ${PROJECT_BINARY_DIR}/web/COMPILER-LICENSE ${lab_sources}/lab_sources.py
          ${lab_sources}/node_heap.h ${lab_sources}/lab_heap.cpp
          ${PROJECT_SOURCE_DIR}/list/nodes/node.h ${PROJECT_SOURCE_DIR}/web/own_list.cpp
          ${PROJECT_SOURCE_DIR}/web/step_calls.h
          ${lab_operation_files})

# The plain site beside the lab, its front page with a way to it.
add_custom_command(
  OUTPUT ${MORVU_LAB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${MORVU_SITE_DIR} ${MORVU_LAB_SITE_DIR}
  COMMAND ${Python3_EXECUTABLE} ${lab_sources}/lab_sources.py --link
          ${MORVU_SITE_DIR}/index.html ${MORVU_LAB_SITE_DIR}/index.html
  DEPENDS ${MORVU_SITE_FILES} ${lab_sources}/lab_sources.py
  COMMENT "Placing the plain site beside the lab")
set(MORVU_LAB_SITE_FILES ${lab_copies} ${lab_dir}/compiler/LICENSE ${lab_dir}/sources.js
                         ${MORVU_LAB_SITE_DIR}/index.html)

include(${CMAKE_CURRENT_LIST_DIR}/site_zip.cmake)
morvu_site_zip(morvu_lab_site morvu-${PROJECT_VERSION}-lab ${MORVU_LAB_SITE_DIR}
               DEPENDS ${MORVU_LAB_SITE_FILES})
