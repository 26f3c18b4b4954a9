# Makes one manual page from man/NAME.1.in: the shared sections go in, and the
# paths name the prefix the page is built or installed for.
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -DPREFIX=...
#         -DBINDIR=... -DDOCDIR=... [-DCOMPRESS=ON] [-DSYSTEM=windows]
#         -P configure_page.cmake
# BINDIR and DOCDIR are under PREFIX unless absolute. The install includes
# this script with the same variables set. SYSTEM (linux unless given) picks
# the lines written for one system only: from a line `.\" windows:` to the
# line `.\" :windows`, and the same with linux, are kept for that system and
# left out of the other's page.
foreach(var IN ITEMS PROGRAM SOURCE_DIR OUTPUT VERSION PREFIX BINDIR DOCDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "configure_page.cmake needs ${var}")
  endif()
endforeach()

if(NOT DEFINED SYSTEM)
  set(SYSTEM linux)
endif()
if(NOT SYSTEM MATCHES "^(linux|windows)$")
  message(FATAL_ERROR "configure_page.cmake: SYSTEM is linux or windows, not ${SYSTEM}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/drop_blocks.cmake)

# Drops from the text in variable `var` the blocks of the system that is not
# SYSTEM, markers included.
function(drop_other_system var)
  set(text "${${var}}")
  foreach(other IN ITEMS linux windows)
    if(NOT other STREQUAL SYSTEM)
      morvu_drop_blocks(text ".\\\" ${other}:" ".\\\" :${other}" "${PROGRAM}'s page")
    endif()
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

set(MORVU_PROGRAM ${PROGRAM})
if(SYSTEM STREQUAL windows)
  set(MORVU_EXE .exe)
  set(MORVU_NULL_DEVICE NUL)
else()
  set(MORVU_EXE "")
  set(MORVU_NULL_DEVICE /dev/null)
endif()
set(MORVU_VERSION ${VERSION})
foreach(dir IN ITEMS BINDIR DOCDIR)
  if(IS_ABSOLUTE "${${dir}}")
    set(MORVU_${dir} "${${dir}}")
  else()
    set(MORVU_${dir} "${PREFIX}/${${dir}}")
  endif()
endforeach()
# Each shared section NAME.man goes in for @MORVU_NAME@. It may name the
# program and the paths, so it is configured before it goes into the page.
file(GLOB sections ${SOURCE_DIR}/*.man)
foreach(section IN LISTS sections)
  get_filename_component(name ${section} NAME_WE)
  string(TOUPPER "MORVU_${name}" var)
  file(READ ${section} text)
  drop_other_system(text)
  string(CONFIGURE "${text}" ${var} @ONLY)
  string(STRIP "${${var}}" ${var})
endforeach()

file(READ ${SOURCE_DIR}/${PROGRAM}.1.in page)
drop_other_system(page)
string(CONFIGURE "${page}" page @ONLY)
# Windows has no manual sections: the page of another program, as SEE ALSO
# names it, is its text beside this one (morvu_9(1) is morvu_9.txt),
# addr2line is the one of MinGW-w64, and any other tool is named alone.
if(SYSTEM STREQUAL windows)
  string(REGEX REPLACE "\n\\.BR (morvu_[0-9]+) \\(1\\)" "\n.BR \\1.txt " page "${page}")
  string(REGEX REPLACE "\n\\.BR addr2line \\(1\\)" "\n.BR x86_64\\\\-w64\\\\-mingw32\\\\-addr2line "
         page "${page}")
  string(REGEX REPLACE "\n\\.BR ([a-z0-9_]+) \\(1\\)" "\n.BR \\1 " page "${page}")
endif()
# No word is hyphenated: a name, an option, a path or an error code split
# over two lines is not found by a search. The man macros set hyphenation
# again from the register HY after an example, so it is 0 too.
string(REGEX REPLACE "^(\\.TH [^\n]*\n)" "\\1.nr HY 0\n.nh\n" page "${page}")
if(NOT page MATCHES "^\\.TH [^\n]*\n\\.nr HY 0\n")
  message(FATAL_ERROR "configure_page.cmake: ${PROGRAM}.1.in does not begin with .TH")
endif()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
if(COMPRESS)
  get_filename_component(page_name ${OUTPUT} NAME_WLE)
  set(plain ${output_dir}/.${page_name}.tmp)
  file(WRITE ${plain} "${page}")
  # -n keeps the name and time out of the header, so the same page gives the
  # same bytes.
  execute_process(COMMAND gzip -9n -c ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
  file(REMOVE ${plain})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on the page of ${PROGRAM}")
  endif()
else()
  # Written only when it changes, as configure_file does.
  set(old_page "")
  if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old_page)
  endif()
  if(NOT old_page STREQUAL page)
    file(WRITE ${OUTPUT} "${page}")
  endif()
endif()
