# Makes a user's text of a package, packaging/windows/README.txt or
# packaging/linux/README.txt, or passes another text (LICENSE) through:
#   cmake -DSOURCE=... -DOUTPUT=... [-DVERSION=...] [-DCRLF=ON]
#         [-DSHARED=... -DPROGRAMS=a;b] [-DDROP=name;...] [-DPREFIX=... -DBINDIR=... -DDOCDIR=...]
#         -P user_text.cmake
# (PROGRAMS may be written a,b too, as a build's command passes a list.)
# The install includes this script with the same variables set.
#
# The texts for the two systems share the passages where they agree, and each
# passage has one home, in the Windows text: a line `@@ NAME:` opens it and
# `@@ :NAME` closes it there. A line `@@ NAME` in another text stands for the
# passage NAME of the text SHARED, with each program's name as Linux has it:
# NAME.exe is NAME (its column kept in a table), and the page NAME.txt is the
# manual page NAME(1). A block from `@@ NAME:` to `@@ :NAME` is left out,
# markers and all, when NAME is one of DROP; otherwise only its markers go.
# @VERSION@, @PREFIX@, @BINDIR@ and @DOCDIR@ are replaced by the values given
# (BINDIR and DOCDIR under PREFIX unless absolute); CRLF writes CR LF line ends.
cmake_policy(VERSION 3.25)  # an install script runs with no policies set
foreach(var IN ITEMS SOURCE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "user_text.cmake needs ${var}")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/../cmake/drop_blocks.cmake)
file(READ "${SOURCE}" text)

# The passage NAME of the text in variable `from`, without its markers.
function(passage from name into)
  set(open "@@ ${name}:\n")
  string(FIND "${${from}}" "\n${open}" start)
  string(FIND "${${from}}" "\n@@ :${name}\n" end)
  if(start EQUAL -1 OR end LESS start)
    message(FATAL_ERROR "user_text.cmake: ${SHARED} has no passage ${name}")
  endif()
  string(LENGTH "\n${open}" skip)
  math(EXPR start "${start} + ${skip}")
  math(EXPR length "${end} + 1 - ${start}")
  string(SUBSTRING "${${from}}" ${start} ${length} part)
  set(${into} "${part}" PARENT_SCOPE)
endfunction()

# A line break before the first line, so that every marker follows one.
set(text "\n${text}")

# The passages of the shared text.
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
if(DEFINED SHARED)
  file(READ "${SHARED}" shared)
  set(shared "\n${shared}")
  while(text MATCHES "\n@@ ([a-z]+)\n")
    set(name ${CMAKE_MATCH_1})
    passage(shared ${name} part)
    foreach(program IN LISTS PROGRAMS)
      string(REGEX REPLACE "${program}\\.exe(  +)" "${program}    \\1" part "${part}")
      string(REPLACE "${program}.exe" "${program}" part "${part}")
      string(REPLACE "${program}.txt" "${program}(1)" part "${part}")
    endforeach()
    string(REPLACE "\n@@ ${name}\n" "\n${part}" text "${text}")
  endwhile()
endif()

# The blocks left out.
foreach(name IN LISTS DROP)
  morvu_drop_blocks(text "@@ ${name}:" "@@ :${name}" "${SOURCE}")
endforeach()

# The markers of the blocks kept. Each replacement takes the line break after
# a marker, so a marker right after another waits for the next round.
set(previous "")
while(NOT text STREQUAL previous)
  set(previous "${text}")
  string(REGEX REPLACE "\n@@ (:[a-z]+|[a-z]+:)\n" "\n" text "${text}")
endwhile()
if(text MATCHES "\n(@@ [^\n]*)")
  message(FATAL_ERROR "user_text.cmake: ${SOURCE} keeps a marker: ${CMAKE_MATCH_1}")
endif()
string(SUBSTRING "${text}" 1 -1 text)

foreach(dir IN ITEMS BINDIR DOCDIR)
  if(DEFINED ${dir} AND NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${PREFIX}/${${dir}}")
  endif()
endforeach()
foreach(var IN ITEMS VERSION PREFIX BINDIR DOCDIR)
  if(DEFINED ${var})
    string(REPLACE "@${var}@" "${${var}}" text "${text}")
  endif()
endforeach()
if(text MATCHES "@(VERSION|PREFIX|BINDIR|DOCDIR)@")
  message(FATAL_ERROR "user_text.cmake: ${SOURCE} needs ${CMAKE_MATCH_1}")
endif()

if(CRLF)
  string(REPLACE "\n" "\r\n" text "${text}")
endif()
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(WRITE "${OUTPUT}" "${text}")
