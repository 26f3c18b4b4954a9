# WebAssembly: every program is a module of its own (MODULARIZE) that starts
# only when the page or Node.js calls it, with the closing wait suspending it
# (ASYNCIFY) until the person at the page answers. bin/ holds the modules with
# their debug information, where `node bin/NAME.js` runs a program and a
# report's address is resolved; site/ is the page with the modules cut to
# their code (web/wasm_module.py), every offset kept. Included by the top-level
# CMakeLists.txt for an emscripten build.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MORVU_SITE_DIR ${PROJECT_BINARY_DIR}/site)
set(web_sources ${PROJECT_SOURCE_DIR}/web)

# Linked at -O1: binaryen's -O2 after ASYNCIFY loses the lines of some calls
# in the debug information, which a report's address must resolve to. The
# memory starts hardly larger than the stack, so that the list's first slab
# already grows it, and a cap on the module's memory exhausts the heap in
# the list as an address-space limit does on Linux.
set(web_link_options
    -O1 -sINITIAL_MEMORY=6291456 -sMODULARIZE=1 -sINVOKE_RUN=0 -sENVIRONMENT=web,node
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['morvu_web_read']"
    "-sEXPORTED_FUNCTIONS=['_main']" "-sEXPORTED_RUNTIME_METHODS=['ccall']")

set(site_programs)
set(MORVU_CONTRACT_JS ${PROJECT_BINARY_DIR}/web/programs.js)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(PROGRAM ${program})
  set(node_main ${PROJECT_BINARY_DIR}/web/${program}_node_main.js)
  configure_file(${web_sources}/node_main.js.in ${node_main} @ONLY)
  target_link_options(${program} PRIVATE ${web_link_options} -sEXPORT_NAME=${program}
                      "SHELL:--extern-pre-js ${MORVU_CONTRACT_JS}" "SHELL:--extern-post-js ${node_main}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${node_main} ${MORVU_CONTRACT_JS})
  set(bin $<TARGET_FILE_DIR:${program}>)
  add_custom_command(
    OUTPUT ${MORVU_SITE_DIR}/${program}.js ${MORVU_SITE_DIR}/${program}.wasm
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVU_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${bin}/${program}.js ${MORVU_SITE_DIR}/${program}.js
    COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py cut ${bin}/${program}.wasm
            ${MORVU_SITE_DIR}/${program}.wasm
    DEPENDS ${program} ${web_sources}/wasm_module.py
    COMMENT "Placing ${program} in the site")
  list(APPEND site_programs ${MORVU_SITE_DIR}/${program}.js ${MORVU_SITE_DIR}/${program}.wasm)
endforeach()

# The web's contract, in the one script the page and every module's launcher
# read: the programs of the build's table, and the kinds of stream in the
# numbers of TStreamKind, which the host script took at build time too.
set(programs_json "[")
set(separator "")
foreach(name IN LISTS MORVU_PROGRAMS)
  string(APPEND programs_json "${separator}\n  {\"name\": \"${name}\", "
                              "\"waits\": \"${MORVU_WAITS_${name}}\", "
                              "\"output\": \"${MORVU_OUTPUT_${name}}\", "
                              "\"input\": \"${MORVU_INPUT_${name}}\", "
                              "\"shows\": \"${MORVU_SUMMARY_${name}}\"}")
  set(separator ",")
endforeach()
string(APPEND programs_json "\n]\n")
file(CONFIGURE OUTPUT ${MORVU_CONTRACT_JS}
     CONTENT "// The programs of the build, from its table, and the kinds of stream.\n\
var morvuPrograms = ${programs_json};\nvar morvuStreamKinds = ${MORVU_STREAM_KINDS_JS};\n")

set(site_files index.html page.js style.css)
set(site_copies)
foreach(file IN LISTS site_files)
  list(APPEND site_copies ${MORVU_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVU_SITE_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_sources}/${file} ${MORVU_SITE_DIR}/${file}
                     DEPENDS ${web_sources}/${file})
endforeach()
add_custom_command(
  OUTPUT ${MORVU_SITE_DIR}/programs.js ${MORVU_SITE_DIR}/morvu_3_inp.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${MORVU_CONTRACT_JS} ${MORVU_SITE_DIR}/programs.js
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt
          ${MORVU_SITE_DIR}/morvu_3_inp.txt
  DEPENDS ${MORVU_CONTRACT_JS} ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt)
set(MORVU_SITE_FILES ${site_programs} ${site_copies} ${MORVU_SITE_DIR}/programs.js
                     ${MORVU_SITE_DIR}/morvu_3_inp.txt)
add_custom_target(morvu_site ALL DEPENDS ${MORVU_SITE_FILES})
