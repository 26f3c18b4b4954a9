# Drops from the text in variable `var` every block of lines from a line
# `open` to the next line `close`, both lines included. `what` names the
# text in the message when a block has no end. Included by the scripts that
# make the manual pages (man/configure_page.cmake) and the user's texts
# (packaging/user_text.cmake), which mark blocks for one system or one kind
# of install.
function(morvu_drop_blocks var open close what)
  # A line break before the first line, so that every line follows one.
  set(text "\n${${var}}")
  set(open_line "${open}")
  set(open "\n${open}\n")
  set(close "\n${close}\n")
  string(LENGTH "${close}" close_length)
  # The line break after the closing line stays: it ends the line before.
  math(EXPR close_length "${close_length} - 1")
  string(FIND "${text}" "${open}" start)
  while(start GREATER -1)
    string(SUBSTRING "${text}" ${start} -1 rest)
    string(FIND "${rest}" "${close}" end)
    if(end EQUAL -1)
      message(FATAL_ERROR "${what}: the block from the line '${open_line}' has no end")
    endif()
    math(EXPR after "${end} + ${close_length}")
    string(SUBSTRING "${text}" 0 ${start} before)
    string(SUBSTRING "${rest}" ${after} -1 rest)
    set(text "${before}${rest}")
    string(FIND "${text}" "${open}" start)
  endwhile()
  string(SUBSTRING "${text}" 1 -1 text)
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
