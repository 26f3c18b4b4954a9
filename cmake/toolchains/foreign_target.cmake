# Sets MORVU_TRIPLE, MORVU_PROCESSOR and MORVU_EMULATOR from the row of
# MORVU_TARGET in tests/foreign/targets.txt, the one list of foreign targets.
set(morvu_targets_file ${CMAKE_CURRENT_LIST_DIR}/../../tests/foreign/targets.txt)
file(STRINGS ${morvu_targets_file} morvu_target_rows REGEX "^${MORVU_TARGET} ")
if(NOT MORVU_TARGET OR NOT morvu_target_rows)
  message(FATAL_ERROR "MORVU_TARGET '${MORVU_TARGET}' is no target of ${morvu_targets_file}")
endif()
string(REGEX REPLACE " +" ";" morvu_target_fields "${morvu_target_rows}")
list(GET morvu_target_fields 2 MORVU_TRIPLE)
list(GET morvu_target_fields 3 MORVU_PROCESSOR)
list(GET morvu_target_fields 4 MORVU_EMULATOR)
# The projects of try_compile read this file again and need the name too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVU_TARGET)
