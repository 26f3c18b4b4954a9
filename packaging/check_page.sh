#!/usr/bin/env bash
# A built manual page renders without a warning, has the sections a reader
# looks for, carries the project's version, names the documents where the
# install puts them, and documents the failure report and how to resolve its
# address, minus one. A page made for Windows names the program as
# NAME.exe, the README.txt and LICENSE of its folder and the MinGW addr2line,
# and none of Linux's devices, paths or keys. (error_codes_test checks the
# error codes of both.)
# Usage: check_page.sh PAGE VERSION DOCDIR [linux|windows]
set -euo pipefail
source "$(dirname "$0")/lib.sh"
page=$1 version=$2 docdir=$3 system=${4:-linux}
name=$(basename "$page" .1)

warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $warnings"
[[ -z $warnings ]] || fail "groff warns on $page:"$'\n'"$warnings"
warnings=$(MANPAGER='cat' man --warnings -l "$page" 2>&1 >/dev/null) ||
  fail "man -l failed on $page: $warnings"
[[ -z $warnings ]] || fail "man warns on $page:"$'\n'"$warnings"

title=$(head -n 1 "$page")
[[ $title =~ ^\.TH\ ${name^^}\ 1\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ \"morvu\ ([^\"]*)\"\  ]] ||
  fail "$page: first line is not the title of ${name^^}(1): $title"
[[ ${BASH_REMATCH[1]} == "$version" ]] ||
  fail "$page: title names version ${BASH_REMATCH[1]}, the project is $version"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS 'EXIT STATUS' FILES DIAGNOSTICS EXAMPLES COPYRIGHT 'SEE ALSO'; do
  grep -qx "\.SH $section" "$page" || fail "$page: no section $section"
done
grep -A1 -x '\.SH NAME' "$page" | tail -n 1 | grep -q "^$name \\\\- " ||
  fail "$page: NAME does not begin with '$name \\-'"

# Wide enough that no line of the page wraps; blanks collapsed.
text=$(groff -man -Tascii -P-cbou -rLL=2000n "$page" | tr -s ' \n' '  ')
expect() {
  [[ $text == *"$1"* ]] || fail "$page does not say: $1"
}
expect "Exception CLASS in module MODULE at ADDRESS."
expect "EInOutError"
expect "EOutOfMemory"
if [[ $system == windows ]]; then
  expect "SYNOPSIS $name.exe"
  expect "x86_64-w64-mingw32-addr2line -f -i -C -e $name.exe \$(printf 0x%x \$((0x140000000 + 0xADDRESS - 1)))"
  expect "1000+n I/O error 1000+n."
  expect "README.txt"
  expect "LICENSE"
  for linux_only in /dev/ /usr/ Ctrl-V suspends README.md errno; do
    [[ $text != *"$linux_only"* ]] || fail "$page, made for Windows, names $linux_only"
  done
else
  expect 'addr2line -f -i -e /path/to/program $(printf 0x%X $((0xADDRESS - 1)))'
  expect "1000+e I/O error 1000+e."
  expect "$docdir/README "
  expect "$docdir/copyright"
fi
[[ ! $text =~ @MORVU_[A-Z_]+@ ]] || fail "$page keeps a placeholder: ${BASH_REMATCH[0]}"
