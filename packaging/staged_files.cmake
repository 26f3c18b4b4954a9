# CPack runs this after staging a package's files, before packing them, for
# every package, so that a commit's packages are the same bytes whenever and
# wherever they are made (with the usual umask, 022: CPack writes files of the
# packer's modes):
# - the files' times, and every time a packer writes (dpkg-deb, CPack's own
#   archives, makensis), are the time of the last commit, or the time already
#   given in SOURCE_DATE_EPOCH;
# - a ZIP holds local times: the packers run in one time zone.
set(ENV{TZ} UTC0)
include(${CMAKE_CURRENT_LIST_DIR}/commit_time.cmake)
morvu_commit_time("${CPACK_MORVU_SOURCE_DIR}" epoch)
if(epoch STREQUAL "")
  return()
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch --no-dereference -d "@$ENV{SOURCE_DATE_EPOCH}" --
                        "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
                COMMAND_ERROR_IS_FATAL ANY)
