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
# the list as an address-space limit does on Linux. malloc is for the Node.js
# launcher, which puts main's arguments on the heap.
set(web_link_options
    -O1 -sINITIAL_MEMORY=6291456 -sMODULARIZE=1 -sINVOKE_RUN=0 -sENVIRONMENT=web,node
    -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['morvu_web_read']"
    "-sEXPORTED_RUNTIME_METHODS=['ccall']")
# The entry of a learner's list (web/own_list.cpp).
string(CONCAT own_exports "'_morvu_own_value_size','_morvu_own_next_offset','_morvu_own_header',"
              "'_morvu_own_build','_morvu_own_operate','_morvu_own_head'")

# The programs with a fast tier that WebAssembly SIMD speeds up have a second
# module, NAME.simd.wasm: the same program with the chunk way, its units of
# SSE2 intrinsics (MORVU_SIMD_SOURCES_NAME) compiled for SIMD through
# emscripten's SSE2 headers (-msimd128 -msse2), so morvu_3 reads 64 bytes at
# a time as on amd64; every other unit is compiled as for the plain module,
# so that a report's address resolves to the same statement in both. An
# engine without SIMD cannot compile that module at all, so the plain one
# stays beside it, and the contract script's morvuModuleOf picks one by
# asking the engine. Both share NAME.js: the build checks that the twin's
# loader is the plain one's but for the module's name.
set(MORVU_SIMD_PROGRAMS morvu_3)
set(MORVU_SIMD_SOURCES_morvu_3 fast/loader_chunks_sse2.cpp)
foreach(program IN LISTS MORVU_SIMD_PROGRAMS)
  get_target_property(ops_dir ${program}_ops SOURCE_DIR)
  get_target_property(ops_sources ${program}_ops SOURCES)
  list(TRANSFORM ops_sources PREPEND ${ops_dir}/)
  add_library(${program}_ops.simd STATIC ${ops_sources})
  target_link_libraries(${program}_ops.simd PUBLIC morvu_list)
  # The chunk way's declarations, in every unit of the twin and its tests.
  target_compile_definitions(${program}_ops.simd PUBLIC MORVU_LOADER_CHUNKS_SIMD128)
  # A source's options in this folder reach only the twins made here.
  set(simd_sources ${MORVU_SIMD_SOURCES_${program}})
  list(TRANSFORM simd_sources PREPEND ${ops_dir}/)
  set_source_files_properties(${simd_sources} PROPERTIES COMPILE_OPTIONS "-msimd128;-msse2")
  add_executable(${program}.simd ${ops_dir}/main.cpp)
  target_link_libraries(${program}.simd PRIVATE ${program}_ops.simd)
  morvu_describe_program(${program}.simd ${program})
  if(MORVU_TESTS)
    get_target_property(test_sources ${program}_test SOURCES)
    list(TRANSFORM test_sources PREPEND ${ops_dir}/)
    add_executable(${program}_test.simd ${test_sources})
    target_link_libraries(${program}_test.simd PRIVATE morvu_test_support GTest::gtest_main
                                                       ${program}_ops.simd)
    gtest_discover_tests(${program}_test.simd DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         TEST_PREFIX simd. PROPERTIES TIMEOUT 300 LABELS "${program}")
    # Each module's tests say which way its loader takes: without these, a
    # twin built without the chunk way would pass every test on the word way.
    set(way_modules ${program}_test ${program}_test.simd)
    set(ways Words Chunks)
    foreach(module way IN ZIP_LISTS way_modules ways)
      add_test(NAME ${module}_way COMMAND ${module} --gtest_filter=Choice.*)
      set_tests_properties(${module}_way PROPERTIES LABELS "${program}"
                           PASS_REGULAR_EXPRESSION "the loader reads with the ${way} way by default")
    endforeach()
  endif()
endforeach()

set(site_programs)
set(MORVU_CONTRACT_JS ${PROJECT_BINARY_DIR}/web/programs.js)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(PROGRAM ${program})
  set(node_main ${PROJECT_BINARY_DIR}/web/${program}_node_main.js)
  configure_file(${web_sources}/node_main.js.in ${node_main} @ONLY)
  set(modules ${program})
  if(program IN_LIST MORVU_SIMD_PROGRAMS)
    list(APPEND modules ${program}.simd)
  endif()
  foreach(module IN LISTS modules)
    # The entry that runs the operation on a learner's list.
    target_sources(${module} PRIVATE ${web_sources}/own_list.cpp)
    target_compile_definitions(${module} PRIVATE MORVU_OWN_LIST_${program})
    target_link_options(${module} PRIVATE ${web_link_options} -sEXPORT_NAME=${program}
                        "-sEXPORTED_FUNCTIONS=['_main','_malloc',${own_exports}]"
                        "SHELL:--extern-pre-js ${MORVU_CONTRACT_JS}" "SHELL:--extern-post-js ${node_main}")
    set_property(TARGET ${module} APPEND PROPERTY LINK_DEPENDS ${node_main} ${MORVU_CONTRACT_JS})
  endforeach()
  set(bin $<TARGET_FILE_DIR:${program}>)
  set(placed ${MORVU_SITE_DIR}/${program}.js ${MORVU_SITE_DIR}/${program}.wasm
             ${MORVU_SITE_DIR}/${program}.module.js)
  set(twin_commands)
  set(twin_wasm)
  if(program IN_LIST MORVU_SIMD_PROGRAMS)
    list(APPEND placed ${MORVU_SITE_DIR}/${program}.simd.wasm)
    set(twin_commands
        COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py same-loader
                ${bin}/${program}.js ${bin}/${program}.simd.js
        COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py cut ${bin}/${program}.simd.wasm
                ${MORVU_SITE_DIR}/${program}.simd.wasm)
    set(twin_wasm ${MORVU_SITE_DIR}/${program}.simd.wasm)
  endif()
  add_custom_command(
    OUTPUT ${placed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVU_SITE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${bin}/${program}.js ${MORVU_SITE_DIR}/${program}.js
    COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py cut ${bin}/${program}.wasm
            ${MORVU_SITE_DIR}/${program}.wasm
    ${twin_commands}
    COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py script ${program}
            ${bin}/${program}.js ${MORVU_SITE_DIR}/${program}.module.js
            ${MORVU_SITE_DIR}/${program}.wasm ${twin_wasm}
    DEPENDS ${modules} ${web_sources}/wasm_module.py
    COMMENT "Placing ${program} in the site")
  list(APPEND site_programs ${placed})
endforeach()

# The stepping modules, one a program beside its own: the entry of a
# learner's list over a copy of the program's operation file with a step call
# before each of its statements (web/step_source.js, from the compiler's own
# syntax tree), compiled at -O0, where every local lives in the module's
# memory at the place its debug information gives. Its site script holds the
# operation's source, its statements and its functions' variables
# (web/step_table.py), which the site's copy of the module does not carry.
# The instrumenter and the reader of the variables are JavaScript, one of
# each, which the lab's worker runs on a learner's code too.
find_program(MORVU_NODE node REQUIRED)
set(stepped_morvu_9 morvu_9/remove_outside_range.cpp)
set(stepped_morvu_3 morvu_3/insert_abs_after_negatives.cpp)
set(stepped_morvu_10 morvu_10/remove_last_negative.cpp)
set(stepped_morvu_7 morvu_7/append_max_plus_one.cpp)
set(stepped_morvu_5 morvu_5/is_progression.cpp)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(operation ${stepped_${program}})
  if(NOT operation)
    message(FATAL_ERROR "web.cmake: no operation file named for stepping ${program}")
  endif()
  set(stepped_copy ${PROJECT_BINARY_DIR}/web/${program}_stepped.cpp)
  set(statements ${PROJECT_BINARY_DIR}/web/${program}_statements.json)
  add_custom_command(
    OUTPUT ${stepped_copy} ${statements}
    COMMAND ${MORVU_NODE} ${web_sources}/step_source.js ${CMAKE_CXX_COMPILER}
            ${PROJECT_SOURCE_DIR} ${operation} ${stepped_copy} ${statements}
    DEPENDS ${web_sources}/step_source.js ${PROJECT_SOURCE_DIR}/${operation}
    COMMENT "Putting a step before each statement of ${operation}")
  add_library(${program}_stepped OBJECT ${stepped_copy})
  target_link_libraries(${program}_stepped PRIVATE morvu_list)
  target_compile_options(${program}_stepped PRIVATE -O0)
  add_executable(${program}_steps ${PROJECT_SOURCE_DIR}/${program}/main.cpp
                 ${web_sources}/own_list.cpp ${web_sources}/steps.cpp
                 $<TARGET_OBJECTS:${program}_stepped>)
  target_link_libraries(${program}_steps PRIVATE ${program}_ops)
  target_compile_definitions(${program}_steps PRIVATE MORVU_OWN_LIST_${program})
  morvu_describe_program(${program}_steps ${program})
  target_link_options(${program}_steps PRIVATE ${web_link_options} -sEXPORT_NAME=${program}_steps
                      "-sEXPORTED_FUNCTIONS=['_main',${own_exports},'_morvu_steps_start']")
  set(steps_bin $<TARGET_FILE_DIR:${program}_steps>)
  add_custom_command(
    OUTPUT ${MORVU_SITE_DIR}/${program}.steps.js
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MORVU_SITE_DIR}
    COMMAND ${Python3_EXECUTABLE} ${web_sources}/step_table.py ${MORVU_NODE} ${program}
            ${steps_bin}/${program}_steps.js ${steps_bin}/${program}_steps.wasm
            ${PROJECT_SOURCE_DIR} ${operation} ${statements} ${web_sources}/step_reader.js
            ${MORVU_SITE_DIR}/${program}.steps.js
    DEPENDS ${program}_steps ${web_sources}/step_table.py ${web_sources}/step_table.js
            ${web_sources}/wasm_module.py
            ${web_sources}/step_reader.js ${statements} ${PROJECT_SOURCE_DIR}/${operation}
    COMMENT "Placing ${program}'s steps in the site")
  list(APPEND site_programs ${MORVU_SITE_DIR}/${program}.steps.js)
endforeach()

# The web's contract, in the one script the page and every module's launcher
# read: the programs of the build's table, and the kinds of stream in the
# numbers of TStreamKind, which the host script took at build time too.
# How the page marks the drawing of each kind of output, from the one file
# that knows the kinds.
set(output_kinds ${PROJECT_SOURCE_DIR}/tests/program_output.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${output_kinds})
execute_process(COMMAND ${Python3_EXECUTABLE} ${output_kinds} --draws OUTPUT_VARIABLE kind_lines
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "[^\n]+" kind_lines "${kind_lines}")
foreach(line IN LISTS kind_lines)
  string(REPLACE " " ";" line "${line}")
  list(GET line 0 kind)
  list(GET line 1 marks_${kind})
endforeach()
set(programs_json "[")
set(separator "")
foreach(name IN LISTS MORVU_PROGRAMS)
  set(marks ${marks_${MORVU_OUTPUT_${name}}})
  if(NOT marks)
    message(FATAL_ERROR "${name}'s output, ${MORVU_OUTPUT_${name}}, is no kind tests/program_output.py knows")
  endif()
  string(APPEND programs_json "${separator}\n  {\"name\": \"${name}\", "
                              "\"waits\": \"${MORVU_WAITS_${name}}\", "
                              "\"output\": \"${MORVU_OUTPUT_${name}}\", "
                              "\"marks\": \"${marks}\", "
                              "\"list\": \"${MORVU_LIST_${name}}\", "
                              "\"input\": \"${MORVU_INPUT_${name}}\", "
                              "\"shows\": \"${MORVU_WORDS_${name}}\"}")
  set(separator ",")
endforeach()
string(APPEND programs_json "\n]\n")
list(JOIN MORVU_SIMD_PROGRAMS "\", \"" simd_json)
file(READ ${web_sources}/module_choice.js module_choice)
file(CONFIGURE OUTPUT ${MORVU_CONTRACT_JS}
     CONTENT "// The programs of the build, from its table, and the kinds of stream.\n\
var morvuPrograms = ${programs_json};\nvar morvuStreamKinds = ${MORVU_STREAM_KINDS_JS};\n\
var morvuSimdPrograms = [\"${simd_json}\"];\n${module_choice}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_sources}/module_choice.js)

# The page's own files are those index.html loads from web/ (its style
# sheet and scripts), besides the scripts the build writes, so that a script
# joins the site by its line in the page alone.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${web_sources}/index.html)
file(STRINGS ${web_sources}/index.html page_loads REGEX "<(script src|link rel=\"stylesheet\" href)=")
set(site_files index.html)
set(site_written programs.js example.js)
foreach(line IN LISTS page_loads)
  string(REGEX REPLACE ".*(src|href)=\"([^\"]+)\".*" "\\2" file "${line}")
  if(file IN_LIST site_written)
    continue()
  elseif(NOT EXISTS ${web_sources}/${file})
    message(FATAL_ERROR "web/index.html loads ${file}, which web/ does not hold")
  endif()
  list(APPEND site_files ${file})
endforeach()
set(site_copies)
foreach(file IN LISTS site_files)
  list(APPEND site_copies ${MORVU_SITE_DIR}/${file})
  add_custom_command(OUTPUT ${MORVU_SITE_DIR}/${file}
                     COMMAND ${CMAKE_COMMAND} -E copy ${web_sources}/${file} ${MORVU_SITE_DIR}/${file}
                     DEPENDS ${web_sources}/${file})
endforeach()
# The example goes in as a script too, which a page opened from a file can load.
add_custom_command(
  OUTPUT ${MORVU_SITE_DIR}/programs.js ${MORVU_SITE_DIR}/morvu_3_inp.txt ${MORVU_SITE_DIR}/example.js
  COMMAND ${CMAKE_COMMAND} -E copy ${MORVU_CONTRACT_JS} ${MORVU_SITE_DIR}/programs.js
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt
          ${MORVU_SITE_DIR}/morvu_3_inp.txt
  COMMAND ${Python3_EXECUTABLE} ${web_sources}/wasm_module.py data morvu_3_inp.txt
          ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt ${MORVU_SITE_DIR}/example.js
  DEPENDS ${MORVU_CONTRACT_JS} ${PROJECT_SOURCE_DIR}/examples/morvu_3_inp.txt
          ${web_sources}/wasm_module.py)
set(MORVU_SITE_FILES ${site_programs} ${site_copies} ${MORVU_SITE_DIR}/programs.js
                     ${MORVU_SITE_DIR}/morvu_3_inp.txt ${MORVU_SITE_DIR}/example.js)
add_custom_target(morvu_site ALL DEPENDS ${MORVU_SITE_FILES})
