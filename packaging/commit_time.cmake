# The time every packer writes: SOURCE_DATE_EPOCH when it is set, else the
# time of the last commit of the tree `source_dir`, so that a commit's
# packages are the same bytes whenever they are made. Sets `var` to it in
# seconds, and SOURCE_DATE_EPOCH to it for the packers; in a tree that is no
# git checkout, with no SOURCE_DATE_EPOCH, `var` is empty, with a warning.
function(morvu_commit_time source_dir var)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git -C "${source_dir}" log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      message(WARNING "${source_dir} is no git checkout and SOURCE_DATE_EPOCH is "
                      "not set: the package holds the times of the build")
      set(${var} "" PARENT_SCOPE)
      return()
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
  set(${var} "$ENV{SOURCE_DATE_EPOCH}" PARENT_SCOPE)
endfunction()
