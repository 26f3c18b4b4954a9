# CPack runs this after staging a package's files, before packing them, for
# every package, so that a commit's packages are the same bytes whenever and
# wherever they are made (with the usual umask, 022: CPack writes files of the
# packer's modes):
# - the files' times, and every time a packer writes (dpkg-deb, CPack's own
#   archives, makensis), are the time of the last commit, or the time already
#   given in SOURCE_DATE_EPOCH;
# - a ZIP holds local times: the packers run in one time zone.
set(ENV{TZ} UTC0)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_MORVU_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(WARNING "${CPACK_MORVU_SOURCE_DIR} is no git checkout and SOURCE_DATE_EPOCH is "
                    "not set: the package holds the times of the build")
    return()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
execute_process(COMMAND touch --no-dereference -d "@$ENV{SOURCE_DATE_EPOCH}" --
                        "${CPACK_TEMPORARY_DIRECTORY}" ${staged}
                COMMAND_ERROR_IS_FATAL ANY)
