#!/usr/bin/env bash
# `cpack -G DEB` builds the package morvu with its version, maintainer,
# description and computed dependencies; unpacked with dpkg-deb -x into a
# temporary root, its programs run on real input, and the failure address of
# a packaged program still resolves to a source line.
# Usage: check_deb.sh BUILD_DIR VERSION PROGRAM...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2
shift 2
(($# > 0)) || fail "no programs to package"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
log=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" 2>&1) ||
  fail "cpack failed:"$'\n'"$log"
debs=("$work"/pkg/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f ${debs[0]} ]]; then
  fail "cpack made no single .deb: ${debs[*]}"
fi
deb=${debs[0]}
[[ $(basename "$deb") == "morvu_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "unexpected package file name $(basename "$deb")"

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == morvu ]] || fail "package name is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "package version is '$(field Version)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "maintainer '$(field Maintainer)' is no contact"
description=$(field Description)
[[ $description == *$'\n'* ]] || fail "description has no long text: $description"

root=$work/root
dpkg-deb -x "$deb" "$root"

# The dependencies are computed from the programs: a dynamically linked one
# needs at least the C library, with a version; static ones need nothing.
depends=$(field Depends)
needed=$(for program in "$@"; do readelf -d "$root/usr/bin/$program"; done | grep -c NEEDED || true)
if ((needed > 0)); then
  [[ $depends =~ (^|\ )libc6\ \(\>=\ [0-9] ]] ||
    fail "dependencies not computed for dynamically linked programs: '$depends'"
else
  [[ -z $depends ]] || fail "static programs, yet the package depends on '$depends'"
fi
mapfile -t stray < <(cd "$root" && find . -type f ! -path './usr/bin/*' \
  ! -path './usr/share/man/man1/*' ! -path './usr/share/doc/morvu/*')
((${#stray[@]} == 0)) || fail "files outside the package's places: ${stray[*]}"

example=$root/usr/share/doc/morvu/morvu_3_inp.txt
for program in "$@"; do
  [[ -f $root/usr/share/man/man1/$program.1 ]] || fail "the package lacks the page of $program"
  check_program_runs "$root/usr/bin/$program" "$example" "$work"
done

# The examples of morvu_3(1), to the byte.
morvu_3_gives() {
  local input=$1 want=$2 out
  mkdir -p "$work/m3" && printf '%s' "$input" >"$work/m3/morvu_3_inp.txt"
  (cd "$work/m3" && exec "$root/usr/bin/morvu_3") </dev/null >"$work/m3.out" ||
    fail "morvu_3 failed on $(printf '%q' "$input")"
  read_contents out "$work/m3.out"
  [[ $out == "$want" ]] ||
    fail "morvu_3 on $(printf '%q' "$input") wrote $(printf '%q' "$out"), not $(printf '%q' "$want")"
}
if [[ " $* " == *" morvu_3 "* ]]; then
  morvu_3_gives '3 -1 0 -7' '3 -1 1 0 -7 7 '
  morvu_3_gives $'$1F x1f -0X10\r\n+007 -2147483648\r\n' '31 31 -16 16 7 -2147483648 -2147483648 '
fi

# The package keeps the debug information the failure report relies on.
program=$root/usr/bin/morvu_9
[[ -x $program ]] || fail "the package lacks morvu_9"
report=$("$program" </dev/null 2>&1 >/dev/full) && fail "morvu_9 succeeded on /dev/full"
[[ $report =~ at\ ([0-9A-F]{8,})\. ]] || fail "no address in the report: $report"
where=$(addr2line -f -i -e "$program" "0x${BASH_REMATCH[1]}")
[[ $where != *'??'* ]] || fail "addr2line cannot resolve 0x${BASH_REMATCH[1]} in $program: $where"
