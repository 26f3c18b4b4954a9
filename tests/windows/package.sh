#!/usr/bin/env bash
# The Windows packages of a Windows build tree: the ZIP holds one folder of
# its own name with the programs, LICENSE.txt, the Windows user's README.txt,
# the example input and the manual pages as text, and nothing else, every text with CR LF line
# ends, and every file a page or README.txt names. The installer's licence
# page informs and goes on with Next. The 64-bit installer installs silently
# under Wine, once leaving PATH as it is and once (/PATH=yes) adding its
# folder, so that a program runs by name from a folder of the user's own;
# the installed folder holds every file a page names, the Start Menu holds a
# console in that folder beside the uninstaller, the registry's icon of the
# entry is a file there, an installed program runs, and the silent
# uninstaller, which returns before it is done, is waited for and removes
# every file, the Start Menu folder and the folder from PATH.
#
# usage: package.sh WINDOWS_BUILD_DIR PROGRAM... (WINEPREFIX set)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source-path=SCRIPTDIR/../../packaging source=lib.sh
source "$here/../../packaging/lib.sh"
build=$(cd "$1" && pwd)
wine=("$here/../foreign/wine.sh" wine)
shift

cd "$build"
cpack -G "ZIP;NSIS" > cpack.log 2>&1 || { cat cpack.log >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' CPackConfig.cmake)
zip=$build/morvu-$version-windows-x64.zip
installer=$build/morvu-$version-windows-x64.exe
[[ -f $zip ]] || fail "no $zip"
[[ -f $installer ]] || fail "no $installer"

programs=("$@")
expected=(LICENSE.txt README.txt morvu_3_inp.txt)
for program in "${programs[@]}"; do expected+=("$program.exe" "$program.txt"); done
top=$(basename "$zip" .zip)
# In the order they are packed, by name.
listed=$(cmake -E tar tf "$zip")
wanted=$(printf "$top/%s\n" "${expected[@]}" | LC_ALL=C sort)
[[ $listed == "$wanted" ]] ||
  fail "the ZIP holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$wanted"

unpacked=$build/package-check
rm -rf "$build/package-check"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
unpacked=$unpacked/$top
for text in "${expected[@]}"; do
  [[ $text == *.txt ]] || continue
  file=$unpacked/$text
  [[ -s $file ]] || fail "the ZIP's $text is empty"
  # Every line ends with CR LF, and no CR stands elsewhere.
  crs=$(tr -cd '\r' <"$file" | wc -c) lfs=$(tr -cd '\n' <"$file" | wc -c)
  if grep -q $'[^\r]$\\|^$' "$file" || ((crs != lfs)); then
    fail "the ZIP's $text has line ends other than CR LF"
  fi
done
# The files of the package that README.txt names are there.
while IFS= read -r name; do
  [[ -f $unpacked/$name ]] || fail "README.txt names $name, which the ZIP lacks"
done < <(grep -o -E '\<(morvu_[A-Za-z0-9_]*\.(exe|txt)|LICENSE[.a-z]*)\>' "$unpacked/README.txt" | sort -u)
# README.txt's cmd examples run in the unpacked folder as written: a program
# there is named .\NAME.exe.
while IFS= read -r command; do
  (cd "$unpacked" && "${wine[@]}" cmd /c "$command" </dev/null >/dev/null 2>&1) ||
    fail "README.txt's example '$command' fails in the unpacked folder"
done < <(tr -d '\r' <"$unpacked/README.txt" | sed -n 's/^  C:\\morvu> //p')
# The pages are made for Windows: the program's own name, and none of the
# Linux devices or keys.
for program in "${programs[@]}"; do
  page=$(tr -d '\r' <"$unpacked/$program.txt")
  [[ $page == *"$program.exe"* ]] || fail "$program.txt does not name $program.exe"
  for linux_only in /dev/full /dev/null /usr/ Ctrl-V suspends README.md; do
    [[ $page != *"$linux_only"* ]] || fail "$program.txt names $linux_only, which Windows has not"
  done
  # The files it points to, taken from the page it is made of.
  check_page_files "$build/man/windows/$program.1" "$unpacked" windows
  while IFS= read -r name; do
    [[ $page == *"$name"* ]] || fail "$program.txt does not show $name, which its page names"
  done < <(page_file_names "$build/man/windows/$program.1")
done
rm -rf "$build/package-check"

# The licence page, read from the installer's texts, since Wine has no
# display here to show it: the licence's text, and a page that goes on with
# Next rather than one the user must accept.
texts=$(python3 -B "$here/installer_header.py" "$installer" | strings -e l)
[[ $texts == *"$(head -n 1 "$build/windows/LICENSE.txt" | tr -d '\r')"* ]] ||
  fail "the installer does not show the licence"
[[ $texts == *"Click Next to continue."* ]] || fail "the licence page does not go on with Next"
# The default button says "I &Agree".
for demand in "You must accept" "Agree" "If you accept"; do
  [[ $texts != *"$demand"* ]] || fail "the installer says '$demand' of the licence"
done

target='C:\morvu-package-check'
unix_target=$WINEPREFIX/drive_c/morvu-package-check
# A folder of the user's own, with an input file of its own.
own=$WINEPREFIX/drive_c/morvu-package-own
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { "${wine[@]}" reg query "$environment" /v PATH </dev/null | tr -d '\r' | grep PATH; }
on_path() { system_path | grep -qiF -- "$target"; }
# reg_value KEY NAME: the value, empty when there is none.
reg_value() {
  "${wine[@]}" reg query "$1" /v "$2" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
unix_path() { "${wine[@]}" winepath -u "$1" </dev/null; }
# link_field LINK FIELD: what lnkinfo says of a shortcut, such as its
# "Local path" (the target) or "Working directory".
link_field() { lnkinfo -- "$1" | sed -n "s/^\t$2[[:blank:]]*: //p"; }
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\morvu'
shell_folders='HKLM\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders'
menu=$(unix_path "$(reg_value "$shell_folders" "Common Programs")")/morvu
comspec=$("${wine[@]}" cmd /c 'echo %ComSpec%' </dev/null | tr -d '\r')

# Installs with the options given, checks the files and an installed program.
install() {
  rm -rf "$unix_target"
  "${wine[@]}" "$installer" /S "$@" "/D=$target" </dev/null || fail "the installer $* failed"
  for file in "${expected[@]}" Uninstall.exe; do
    [[ -f $unix_target/$file ]] || fail "the installer $* did not install $file"
  done
  for program in "${programs[@]}"; do
    check_page_files "$build/man/windows/$program.1" "$unix_target" windows
  done
  # The Start Menu: a console in the programs' folder, beside the uninstaller.
  [[ $(reg_value "$entry" StartMenu) == morvu ]] ||
    fail "the installer $* registered the Start Menu folder '$(reg_value "$entry" StartMenu)'"
  listed=$(cd "$menu" 2>/dev/null && LC_ALL=C ls) || fail "the installer $* made no Start Menu folder $menu"
  [[ $listed == $'Uninstall.lnk\nmorvu console.lnk' ]] ||
    fail "the Start Menu folder holds"$'\n'"$listed"
  [[ $(link_field "$menu/Uninstall.lnk" "Local path") == "$target\Uninstall.exe" ]] ||
    fail "Uninstall.lnk starts $(link_field "$menu/Uninstall.lnk" "Local path")"
  console=$menu/"morvu console.lnk"
  [[ $(link_field "$console" "Local path") == "$comspec" ]] ||
    fail "morvu console.lnk starts '$(link_field "$console" "Local path")', not $comspec"
  [[ $(link_field "$console" "Working directory") == "$target" ]] ||
    fail "morvu console.lnk opens in '$(link_field "$console" "Working directory")', not $target"
  # The icon of the entry in the list of installed programs is a file.
  icon=$(reg_value "$entry" DisplayIcon)
  [[ -n $icon && -f $(unix_path "$icon") ]] || fail "the registry's DisplayIcon '$icon' is no file"
  out=$("${wine[@]}" "$target\\morvu_5.exe" </dev/null) || fail "the installed morvu_5 failed"
  [[ $out == $'TRUE\r' ]] || fail "the installed morvu_5 wrote '$out'"
}
# morvu_3 started by name in the user's folder, from a new console.
by_name() { (cd "$own" && "${wine[@]}" cmd /c 'morvu_3 < NUL' </dev/null 2>&1); }

# Uninstall.exe /S copies itself away and returns before it is done, as
# users meet it: the check waits for the files and the Start Menu folder to
# go.
uninstall() {
  "${wine[@]}" "$unix_target/Uninstall.exe" /S </dev/null || fail "the uninstaller failed"
  local waited=0
  while [[ -e $unix_target || -e $menu ]] && ((waited < 600)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  [[ ! -e $unix_target ]] || fail "the uninstaller left $(cd "$unix_target" && ls)"
  [[ ! -e $menu ]] || fail "the uninstaller left the Start Menu folder with $(cd "$menu" && ls)"
  [[ -z $(reg_value "$entry" DisplayName) ]] || fail "the uninstaller left the registry's entry"
  ! on_path || fail "the uninstaller left $target on PATH: $(system_path)"
}

rm -rf "$own"
mkdir -p "$own"
printf '1 -2\n' >"$own/morvu_3_inp.txt"

install
! on_path || fail "the installer without /PATH=yes put $target on PATH"
out=$(by_name) && fail "morvu_3 ran by name with its folder off PATH: $out"
uninstall

install /PATH=yes
on_path || fail "the installer with /PATH=yes left $target off PATH: $(system_path)"
out=$(by_name) || fail "morvu_3 by name in a folder of its own failed: $out"
[[ $out == "1 -2 2 " ]] || fail "morvu_3 by name in a folder of its own wrote '$out'"
uninstall

rm -rf "$own"
echo "packages checked: $(basename "$zip"), $(basename "$installer")"
