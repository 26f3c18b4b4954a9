# A ZIP of one folder whose entries stand in order of name, each with the
# time its file has: the same files give the same bytes on any file system,
# whose order of a folder's entries differs.
#
# CPack runs this after making the Windows packages, with CPACK_PACKAGE_FILES
# set: it packs the ZIP again from its staged folder, whose files have the
# commit's time already (staged_files.cmake). As a script,
#   cmake -DFOLDER=... -DZIP=... -DSOURCE_DIR=... -P sorted_zip.cmake
# packs the folder FOLDER (the web site) into ZIP, its entries with the time
# of the last commit of SOURCE_DIR, or SOURCE_DATE_EPOCH.

# CPack gives its scripts no CMAKE_COMMAND: the build passes its own.
if(DEFINED CPACK_MORVU_CMAKE)
  set(CMAKE_COMMAND "${CPACK_MORVU_CMAKE}")
endif()

# Packs `folder` into `zip`: its name is the ZIP's one top folder.
function(morvu_sorted_zip zip folder)
  get_filename_component(parent "${folder}" DIRECTORY)
  get_filename_component(top "${folder}" NAME)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${parent}" "${folder}/*")
  list(SORT files)
  file(REMOVE "${zip}")
  # A ZIP holds local times: the packer runs in one time zone.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC0
                          "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip -- ${files}
                  WORKING_DIRECTORY "${parent}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(DEFINED CPACK_PACKAGE_FILES)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
      morvu_sorted_zip("${package}" "${CPACK_TEMPORARY_DIRECTORY}")
    endif()
  endforeach()
  return()
endif()

foreach(var IN ITEMS FOLDER ZIP SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "sorted_zip.cmake needs ${var}")
  endif()
endforeach()
# cmake -E tar gives every entry the time SOURCE_DATE_EPOCH holds.
include(${CMAKE_CURRENT_LIST_DIR}/commit_time.cmake)
morvu_commit_time("${SOURCE_DIR}" epoch)
morvu_sorted_zip("${ZIP}" "${FOLDER}")
