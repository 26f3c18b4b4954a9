# The record of an install into a prefix, which its uninstall reads, kept in
# the prefix itself: DOCDIR/install_manifest.txt, beside DOCDIR/uninstall.sh.
# A package build runs the same install and rewrites the build tree's
# install_manifest.txt, so the uninstall never reads that one.
#
# The install includes this script twice, with STEP begin before the first
# file and STEP end after the last, and with FOLDERS (every folder it installs
# into) and DOCDIR, both relative to the prefix, and UNINSTALL (the script's
# template) set. STEP begin sets MORVU_STAGED, for what the install writes
# between: true when it stages files for a package, under DESTDIR or for
# CPack (which reads the install script as a project would, not as a script
# run by `cmake -P`); a staged install writes no record, since the package
# manager removes what it installed.
#
# The record lists, relative to the prefix, each file of the install, and
# each folder it made, the prefix itself among them, children first. An
# install over an earlier one keeps what that one made.
cmake_policy(VERSION 3.25)  # an install script runs with no policies set
if(STEP STREQUAL "begin")
  set(MORVU_STAGED FALSE)
  if(NOT "$ENV{DESTDIR}" STREQUAL "" OR NOT DEFINED CMAKE_SCRIPT_MODE_FILE)
    set(MORVU_STAGED TRUE)
    return()
  endif()
  cmake_path(ABSOLUTE_PATH CMAKE_INSTALL_PREFIX NORMALIZE OUTPUT_VARIABLE MORVU_PREFIX)
  string(REGEX REPLACE "(.)/$" "\\1" MORVU_PREFIX "${MORVU_PREFIX}")
  set(MORVU_RECORD ${DOCDIR}/install_manifest.txt)
  # Every folder the install may make, and of them those not there yet.
  set(MORVU_KNOWN_FOLDERS .)
  set(MORVU_MADE_FOLDERS)
  if(NOT IS_DIRECTORY "${MORVU_PREFIX}")
    list(APPEND MORVU_MADE_FOLDERS .)
  endif()
  foreach(folder IN LISTS FOLDERS)
    if(IS_ABSOLUTE "${folder}")
      message(FATAL_ERROR "The install can only record folders under its prefix, not ${folder}")
    endif()
    while(NOT folder STREQUAL "" AND NOT folder IN_LIST MORVU_KNOWN_FOLDERS)
      list(APPEND MORVU_KNOWN_FOLDERS "${folder}")
      if(NOT IS_DIRECTORY "${MORVU_PREFIX}/${folder}")
        list(APPEND MORVU_MADE_FOLDERS "${folder}")
      endif()
      cmake_path(GET folder PARENT_PATH folder)
    endwhile()
  endforeach()
  # What an earlier install here made and put here.
  set(MORVU_EARLIER_FILES)
  if(EXISTS "${MORVU_PREFIX}/${MORVU_RECORD}")
    file(STRINGS "${MORVU_PREFIX}/${MORVU_RECORD}" earlier)
    foreach(line IN LISTS earlier)
      if(line MATCHES "^folder (.+)$" AND NOT CMAKE_MATCH_1 IN_LIST MORVU_MADE_FOLDERS)
        list(APPEND MORVU_MADE_FOLDERS "${CMAKE_MATCH_1}")
      elseif(line MATCHES "^file (.+)$")
        list(APPEND MORVU_EARLIER_FILES "${CMAKE_MATCH_1}")
      endif()
    endforeach()
  endif()
  return()
endif()

if(NOT STEP STREQUAL "end")
  message(FATAL_ERROR "install_manifest.cmake: STEP is begin or end, not ${STEP}")
endif()
if(MORVU_STAGED)
  return()
endif()
set(uninstall ${DOCDIR}/uninstall.sh)
file(RELATIVE_PATH MORVU_UP "${MORVU_PREFIX}/${DOCDIR}" "${MORVU_PREFIX}")
set(output "${MORVU_PREFIX}/${uninstall}")
message(STATUS "Installing: ${output}")
configure_file("${UNINSTALL}" "${output}" @ONLY)

set(files ${MORVU_RECORD} ${uninstall})
foreach(path IN LISTS MORVU_EARLIER_FILES)
  if(EXISTS "${MORVU_PREFIX}/${path}")
    list(APPEND files "${path}")
  endif()
endforeach()
foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  cmake_path(ABSOLUTE_PATH path BASE_DIRECTORY "${MORVU_PREFIX}" NORMALIZE)
  cmake_path(IS_PREFIX MORVU_PREFIX "${path}" NORMALIZE inside)
  if(NOT inside)
    message(FATAL_ERROR "${path} lies outside the prefix, where the uninstall would not remove it")
  endif()
  file(RELATIVE_PATH path "${MORVU_PREFIX}" "${path}")
  cmake_path(GET path PARENT_PATH folder)
  if(NOT folder IN_LIST MORVU_KNOWN_FOLDERS)
    message(FATAL_ERROR "${path} is installed into ${folder}, which the install's FOLDERS lack")
  endif()
  list(APPEND files "${path}")
endforeach()
list(REMOVE_DUPLICATES files)
list(SORT files)
set(folders ${MORVU_MADE_FOLDERS})
list(REMOVE_DUPLICATES folders)
# A child sorts after its parent, so in reverse it comes first; the prefix,
# ".", sorts after its children here, being the parent of them all.
list(REMOVE_ITEM folders .)
list(SORT folders ORDER DESCENDING)
if(. IN_LIST MORVU_MADE_FOLDERS)
  list(APPEND folders .)
endif()

string(CONCAT text "# What the install of morvu ${VERSION} put into this prefix and the folders\n"
                   "# it made, relative to the prefix; uninstall.sh beside it removes them.\n")
foreach(path IN LISTS files)
  string(APPEND text "file ${path}\n")
endforeach()
foreach(path IN LISTS folders)
  string(APPEND text "folder ${path}\n")
endforeach()
set(output "${MORVU_PREFIX}/${MORVU_RECORD}")
message(STATUS "Installing: ${output}")
file(WRITE "${output}" "${text}")
