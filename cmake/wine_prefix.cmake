# The Wine prefix the Windows tests run in, made once under the build tree
# (the toolchain's emulator names it). Made here, at configure time, because
# the build already runs the test executables to list their tests.
if(NOT EXISTS ${MORVU_WINEPREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${MORVU_WINEPREFIX}")
  execute_process(
    COMMAND env WINEPREFIX=${MORVU_WINEPREFIX} ${MORVU_WINE} wineboot --init
    INPUT_FILE /dev/null OUTPUT_QUIET ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT EXISTS ${MORVU_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wine wineboot --init failed (${status}) for ${MORVU_WINEPREFIX}")
  endif()
endif()
