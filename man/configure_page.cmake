# Makes one manual page from man/NAME.1.in: the shared sections go in, and the
# paths name the prefix the page is built or installed for.
#   cmake -DPROGRAM=... -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=... -DPREFIX=...
#         -DBINDIR=... -DDOCDIR=... [-DCOMPRESS=ON] -P configure_page.cmake
# BINDIR and DOCDIR are under PREFIX unless absolute. The install includes
# this script with the same variables set.
foreach(var IN ITEMS PROGRAM SOURCE_DIR OUTPUT VERSION PREFIX BINDIR DOCDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "configure_page.cmake needs ${var}")
  endif()
endforeach()

set(MORVU_PROGRAM ${PROGRAM})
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
  string(CONFIGURE "${text}" ${var} @ONLY)
  string(STRIP "${${var}}" ${var})
endforeach()

get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
if(COMPRESS)
  get_filename_component(page_name ${OUTPUT} NAME_WLE)
  set(plain ${output_dir}/.${page_name}.tmp)
  configure_file(${SOURCE_DIR}/${PROGRAM}.1.in ${plain} @ONLY)
  # -n keeps the name and time out of the header, so the same page gives the
  # same bytes.
  execute_process(COMMAND gzip -9n -c ${plain} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
  file(REMOVE ${plain})
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on the page of ${PROGRAM}")
  endif()
else()
  configure_file(${SOURCE_DIR}/${PROGRAM}.1.in ${OUTPUT} @ONLY)
endif()
