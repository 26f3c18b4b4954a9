#!/usr/bin/env bash
# The Windows packages of a Windows build tree: the ZIP holds the programs,
# LICENSE, the Windows user's README.txt, the example input and the manual
# pages as text, all at its top, and nothing else, every text with CR LF line
# ends. The 64-bit installer installs silently under Wine, once leaving PATH
# as it is and once (/PATH=yes) adding its folder, so that a program runs by
# name from a folder of the user's own; an installed program runs, and the
# silent uninstaller, which returns before it is done, is waited for and
# removes every file and the folder from PATH.
#
# usage: package.sh WINDOWS_BUILD_DIR PROGRAM... (WINEPREFIX set)
set -euo pipefail
build=$(cd "$1" && pwd)
wine=("$(cd "$(dirname "$0")/../foreign" && pwd)/wine.sh" wine)
shift
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cd "$build"
cpack -G "ZIP;NSIS" > cpack.log 2>&1 || { cat cpack.log >&2; fail "cpack failed"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' CPackConfig.cmake)
zip=$build/morvu-$version-windows-x64.zip
installer=$build/morvu-$version-windows-x64.exe
[[ -f $zip ]] || fail "no $zip"
[[ -f $installer ]] || fail "no $installer"

expected=(LICENSE README.txt morvu_3_inp.txt)
for program in "$@"; do expected+=("$program.exe" "$program.txt"); done
listed=$(cmake -E tar tf "$zip" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $listed == "$wanted" ]] ||
  fail "the ZIP holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$wanted"

unpacked=$build/package-check
rm -rf "$unpacked"
mkdir "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
for text in "${expected[@]}"; do
  [[ $text == *.txt || $text == LICENSE ]] || continue
  [[ $text == morvu_3_inp.txt ]] && continue  # the example input, as it is
  file=$unpacked/$text
  [[ -s $file ]] || fail "the ZIP's $text is empty"
  # Every line ends with CR LF, and no CR stands elsewhere.
  crs=$(tr -cd '\r' <"$file" | wc -c) lfs=$(tr -cd '\n' <"$file" | wc -c)
  if grep -q $'[^\r]$\\|^$' "$file" || ((crs != lfs)); then
    fail "the ZIP's $text has line ends other than CR LF"
  fi
done
# The pages are made for Windows: the program's own name, and none of the
# Linux devices or keys.
for program in "$@"; do
  page=$(tr -d '\r' <"$unpacked/$program.txt")
  [[ $page == *"$program.exe"* ]] || fail "$program.txt does not name $program.exe"
  for linux_only in /dev/full /dev/null /usr/ Ctrl-V suspends README.md; do
    [[ $page != *"$linux_only"* ]] || fail "$program.txt names $linux_only, which Windows has not"
  done
done
rm -rf "$unpacked"

target='C:\morvu-package-check'
unix_target=$WINEPREFIX/drive_c/morvu-package-check
# A folder of the user's own, with an input file of its own.
own=$WINEPREFIX/drive_c/morvu-package-own
environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { "${wine[@]}" reg query "$environment" /v PATH </dev/null | tr -d '\r' | grep PATH; }
on_path() { system_path | grep -qiF -- "$target"; }

# Installs with the options given, checks the files and an installed program.
install() {
  rm -rf "$unix_target"
  "${wine[@]}" "$installer" /S "$@" "/D=$target" </dev/null || fail "the installer $* failed"
  for file in "${expected[@]}" Uninstall.exe; do
    [[ -f $unix_target/$file ]] || fail "the installer $* did not install $file"
  done
  out=$("${wine[@]}" "$target\\morvu_5.exe" </dev/null) || fail "the installed morvu_5 failed"
  [[ $out == $'TRUE\r' ]] || fail "the installed morvu_5 wrote '$out'"
}
# morvu_3 started by name in the user's folder, from a new console.
by_name() { (cd "$own" && "${wine[@]}" cmd /c 'morvu_3 < NUL' </dev/null 2>&1); }

# Uninstall.exe /S copies itself away and returns before it is done, as
# users meet it: the check waits for the files to go.
uninstall() {
  "${wine[@]}" "$unix_target/Uninstall.exe" /S </dev/null || fail "the uninstaller failed"
  local waited=0
  while [[ -e $unix_target ]] && ((waited < 600)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  [[ ! -e $unix_target ]] || fail "the uninstaller left $(cd "$unix_target" && ls)"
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
