# CPack runs this after making the packages. CMake's debug package lists its
# files in md5sums by their staging paths and has no documents; this repacks
# it with package paths and with the documents of the package it belongs to,
# as a Debian debug package has them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(root "${package}.root")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${root}" COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(md5sums)
  foreach(file IN LISTS files)
    file(MD5 "${root}/${file}" sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")

  file(READ "${root}/DEBIAN/control" control)
  string(REGEX MATCH "\nDepends: ([^ ]+)" depends "${control}")
  set(owner "${CMAKE_MATCH_1}")
  if(NOT owner)
    message(FATAL_ERROR "${package} depends on no package")
  endif()
  string(STRIP "${control}" control)
  string(APPEND control "\nSource: ${owner}\n")
  file(WRITE "${root}/DEBIAN/control" "${control}")
  string(REGEX MATCH "\nPackage: ([^\n]+)" name "\n${control}")
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${owner}" "${root}/usr/share/doc/${CMAKE_MATCH_1}" SYMBOLIC)

  file(REMOVE "${package}")
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${root}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
