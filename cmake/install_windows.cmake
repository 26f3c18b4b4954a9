# The Windows programs as a folder: the five programs, the Windows user's
# README.txt, LICENSE.txt, the example input and the manual pages as plain
# text, every text with CR LF line ends; packed as a ZIP, in one folder, and
# as a 64-bit NSIS installer. Included by cmake/install.cmake.
find_program(MORVU_GROFF groff REQUIRED)

set(MORVU_PAGE_SCRIPT ${PROJECT_SOURCE_DIR}/man/configure_page.cmake)
add_subdirectory(man)

# Each page made for Windows (man/windows/ of the build tree) is set as plain
# ASCII text with CR LF line ends, which every Windows viewer shows.
set(text_pages)
foreach(program IN LISTS MORVU_PROGRAMS)
  set(page ${PROJECT_BINARY_DIR}/man/windows/${program}.1)
  set(text ${PROJECT_BINARY_DIR}/man/${program}.txt)
  add_custom_command(
    OUTPUT ${text}
    COMMAND sh -c "'${MORVU_GROFF}' -man -Tascii -P-cbou '${page}' | sed 's/$/\\r/' > '${text}'"
    DEPENDS ${page}
    COMMENT "Manual page ${program} as text" VERBATIM)
  list(APPEND text_pages ${text})
endforeach()

# The user's text, the licence and the example input, with CR LF line ends:
# Notepad before Windows 10's 2018 update shows a file with LF alone as one
# line, and morvu_3 takes a CR for a separator as it takes an LF.
set(windows_texts)
foreach(source IN ITEMS packaging/windows/README.txt LICENSE examples/morvu_3_inp.txt)
  get_filename_component(name ${source} NAME)
  # A file without an extension asks Windows what to open it with.
  if(name STREQUAL LICENSE)
    set(name LICENSE.txt)
  endif()
  set(text ${PROJECT_BINARY_DIR}/windows/${name})
  add_custom_command(
    OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/${source} -DOUTPUT=${text}
            -DVERSION=${PROJECT_VERSION} -DCRLF=ON -P ${PROJECT_SOURCE_DIR}/packaging/user_text.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${source} ${PROJECT_SOURCE_DIR}/packaging/user_text.cmake
            ${PROJECT_SOURCE_DIR}/cmake/drop_blocks.cmake
    COMMENT "${name} with CR LF" VERBATIM)
  list(APPEND windows_texts ${text})
endforeach()
add_custom_target(windows_texts ALL DEPENDS ${text_pages} ${windows_texts})
add_dependencies(windows_texts man_pages)

foreach(program IN LISTS MORVU_PROGRAMS)
  install(TARGETS ${program} RUNTIME DESTINATION .)
endforeach()
install(FILES ${windows_texts} ${text_pages}
        DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME morvu)
set(CPACK_PACKAGE_VENDOR "The morvu maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_FILE_NAME morvu-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY morvu)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The ZIP holds one folder, of the package's name, as the web ZIP does, so
# that it unpacks into a folder of its own.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# A 64-bit installer, into "Program Files", not "Program Files (x86)": the
# default 32-bit one does not even start where Windows has no 32-bit part.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "morvu ${PROJECT_VERSION}")
set(CPACK_NSIS_PACKAGE_NAME "morvu")
# CPack's own PATH page would add a bin folder, which this layout has not.
# The installer asks instead whether to add its folder, or takes /PATH=yes on
# a silent install's command line, and the uninstaller takes the folder off
# PATH again (a folder that is not on PATH is left as it is). A normal user
# cannot change the installed example, so PATH is how morvu_3 runs in a
# folder of the user's own.
set(CPACK_NSIS_MODIFY_PATH OFF)
# The NSIS lines below reach the installer as written: quotes and ${...} kept.
set(CPACK_VERBATIM_VARIABLES ON)
# The MIT licence asks nothing of someone who installs or runs the programs:
# its page says so and goes on with Next, where the default page has the user
# accept it with "I Agree".
string(APPEND CPACK_NSIS_DEFINES "
!include FileFunc.nsh
Var MorvuPath
!define MUI_PAGE_HEADER_TEXT \"Licence\"
!define MUI_PAGE_HEADER_SUBTEXT \"morvu is free software under the MIT licence.\"
!define MUI_LICENSEPAGE_TEXT_TOP \"The licence of morvu, for your information:\"
!define MUI_LICENSEPAGE_TEXT_BOTTOM \"The licence asks nothing of you to install or use morvu; its conditions are for copying and passing it on. Click Next to continue.\"
!define MUI_LICENSEPAGE_BUTTON \"$(^NextBtn)\"")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  StrCpy $MorvuPath "no"
  IfSilent morvu_path_silent
    MessageBox MB_YESNO|MB_ICONQUESTION "Add $INSTDIR to the system's PATH, so that a new console starts the programs by name in any folder?" /SD IDNO IDNO morvu_path_chosen
    StrCpy $MorvuPath "yes"
    Goto morvu_path_chosen
  morvu_path_silent:
    ${GetParameters} $0
    ${GetOptions} $0 "/PATH=" $MorvuPath
  morvu_path_chosen:
  StrCmp $MorvuPath "yes" 0 morvu_path_done
    StrCpy $ADD_TO_PATH_ALL_USERS "1"
    Push $INSTDIR
    Call AddToPath
  morvu_path_done:
]])
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  StrCpy $ADD_TO_PATH_ALL_USERS "1"
  Push $INSTDIR
  Call un.RemoveFromPath
]])
# The registry's icon for the programs' entry in the list of installed
# programs, a file of the folder (the key otherwise names the folder itself).
list(GET MORVU_PROGRAMS 0 icon_program)
set(CPACK_NSIS_INSTALLED_ICON_NAME ${icon_program}.exe)
# Beside "Uninstall", a Start Menu entry that opens a console in the programs'
# folder: the programs are console programs, and a double-click on one opens a
# window that closes when it ends. A shortcut's working folder is $OUTDIR.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [[
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\morvu console.lnk" "$SYSDIR\cmd.exe" "" "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "A console in the folder of the morvu programs"
]])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [[
  Delete "$SMPROGRAMS\$MUI_TEMP\morvu console.lnk"
]])
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/sorted_zip.cmake)
set(CPACK_NSIS_EXECUTABLE ${PROJECT_SOURCE_DIR}/packaging/makensis.sh)
include(CPack)
