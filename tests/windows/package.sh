#!/usr/bin/env bash
# The Windows packages of a Windows build tree: the ZIP holds the programs,
# LICENSE, the README, the example input and the manual pages as text, all at
# its top, and nothing else; the 64-bit installer installs silently under
# Wine, an installed program runs, and the uninstaller removes every file.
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

expected=(LICENSE README.md morvu_3_inp.txt)
for program in "$@"; do expected+=("$program.exe" "$program.txt"); done
listed=$(cmake -E tar tf "$zip" | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ $listed == "$wanted" ]] ||
  fail "the ZIP holds"$'\n'"$listed"$'\n'"instead of"$'\n'"$wanted"

target='C:\morvu-package-check'
unix_target=$WINEPREFIX/drive_c/morvu-package-check
rm -rf "$unix_target"
"${wine[@]}" "$installer" /S "/D=$target" < /dev/null || fail "the installer failed"
for file in "${expected[@]}" Uninstall.exe; do
  [[ -f $unix_target/$file ]] || fail "the installer did not install $file"
done
out=$("${wine[@]}" "$target\\morvu_5.exe" < /dev/null) || fail "the installed morvu_5 failed"
[[ $out == $'TRUE\r' ]] || fail "the installed morvu_5 wrote '$out'"
# _? keeps the uninstaller where it is, so it ends only when it is done.
"${wine[@]}" "$unix_target/Uninstall.exe" /S "_?=$target" < /dev/null || fail "the uninstaller failed"
left=$(cd "$unix_target" 2>/dev/null && ls | grep -v -x Uninstall.exe || true)
[[ -z $left ]] || fail "the uninstaller left $left"
rm -rf "$unix_target"
echo "packages checked: $(basename "$zip"), $(basename "$installer")"
