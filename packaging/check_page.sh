#!/usr/bin/env bash
# A built manual page renders without a warning, has the sections a reader
# looks for, carries the project's version, names the documents where the
# install puts them, and documents the failure report and how to resolve its
# address, minus one. A page made for Windows names the program as
# NAME.exe, the README.txt and LICENSE.txt of its folder and the MinGW
# addr2line, no manual page by its section (morvu_9.txt, not morvu_9(1)),
# and none of Linux's devices, paths or keys. (error_codes_test checks the
# error codes of both.) At any width, as a terminal shows it and as the text
# of the Windows packages, the page hyphenates no word and splits no name,
# option, path or code at a hyphen of its own, so each of its error names
# stands whole on a line, where a search finds it.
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
  expect "LICENSE.txt"
  # No manual section: a page is a text beside this one.
  [[ ! $text =~ (^|[^A-Za-z0-9_])[a-z][a-z0-9_]*\([1-8]\) ]] || fail "$page, made for Windows, names the manual page ${BASH_REMATCH[0]}"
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

# The error names the page gives, as its table of error codes has them.
names=$(grep -oE '\b(E[A-Z]{2,}|ERROR_[A-Z_]+)\b' "$page" | sort -u)
[[ -n $names ]] || fail "$page names no error"
# The widths: a narrow terminal, the usual ones, a wide one, and the
# renderer's own default, which the Windows text has.
for width in 40 60 80 100 132 default; do
  size=()
  [[ $width != default ]] && size=(-rLL="${width}n")
  for device in utf8 ascii; do
    shown=$(groff -man -T"$device" -P-cbou "${size[@]}" "$page" 2>/dev/null)
    # groff sets a hyphen of its own making as U+2010; the page's own hyphens
    # are plain ones.
    if [[ $device == utf8 ]] && hyphenated=$(grep -m 3 $'\u2010$' <<<"$shown"); then
      fail "$page at width $width hyphenates:"$'\n'"$hyphenated"
    fi
    # A line that ends in a hyphen of the text where the wide rendering has
    # none between it and the next word: the word it breaks must be words of
    # English joined by hyphens, not a name, a key, an option or a path.
    split=
    while read -r held next; do
      [[ $text == *"$held$next"* ]] || continue
      word=$held$next
      word=${word##[(\"]}
      word=${word%%[.,;:)\"]}
      [[ $word =~ ^[a-z\']+(-[a-z\']+)+$ ]] || split+="$held$next"$'\n'
    done < <(awk '{ if (held != "") print held, $1; held = "" } /[^ ]-$/ { held = $NF }' <<<"$shown")
    [[ -z $split ]] || fail "$page at width $width ($device) splits at a line's end:"$'\n'"$split"
    for error in $names; do
      grep -qw -- "$error" <<<"$shown" || fail "$page at width $width ($device) shows $error nowhere whole"
    done
  done
done
