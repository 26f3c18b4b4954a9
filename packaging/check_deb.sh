#!/usr/bin/env bash
# `cpack -G DEB` builds the package morvu with its version, maintainer,
# description and computed dependencies, and its debug package morvu-dbgsym;
# lintian finds no error, no warning and no note (-I) in either beyond the committed
# overrides. The package holds the user's README for Linux. Unpacked with
# dpkg-deb -x into a temporary root, every file a page names is there, the
# stripped programs run on real input, and the debug package resolves a
# failure report's address to a source line.
# Usage: check_deb.sh BUILD_DIR VERSION
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 version=$2
read_programs "$build"
command -v lintian >/dev/null || fail "lintian is not installed (apt-get install lintian)"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
log=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" 2>&1) ||
  fail "cpack failed:"$'\n'"$log"
arch=$(dpkg --print-architecture)
deb=$work/pkg/morvu_${version}_$arch.deb
dbgsym=$work/pkg/morvu-dbgsym_${version}_$arch.ddeb
made=$(cd "$work/pkg" && ls -- *.deb *.ddeb 2>/dev/null | sort | tr '\n' ' ')
[[ $made == "$(basename "$dbgsym") $(basename "$deb") " ]] ||
  fail "cpack made '$made', not $(basename "$deb") and $(basename "$dbgsym")"

field() { dpkg-deb --field "$1" "$2"; }
[[ $(field "$deb" Package) == morvu ]] || fail "package name is '$(field "$deb" Package)'"
[[ $(field "$deb" Version) == "$version" ]] || fail "package version is '$(field "$deb" Version)'"
[[ $(field "$deb" Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\.[^\>]+\>$ ]] ||
  fail "maintainer '$(field "$deb" Maintainer)' is no contact"
description=$(field "$deb" Description)
[[ $description == *$'\n'* ]] || fail "description has no long text: $description"
[[ $(field "$dbgsym" Package) == morvu-dbgsym ]] || fail "the debug package is '$(field "$dbgsym" Package)'"
[[ $(field "$dbgsym" Depends) == "morvu (= $version)" ]] ||
  fail "the debug package depends on '$(field "$dbgsym" Depends)'"

# The overrides and their reasons: packaging/debian/lintian-overrides.
status=0
report=$(lintian -I --fail-on error,warning,info "$deb" "$dbgsym" 2>&1) || status=$?
echo "lintian:"$'\n'"$report"
((status == 0)) || fail "lintian finds errors, warnings or notes (status $status)"
[[ ! $report =~ (^|$'\n')[EWI]:\  ]] || fail "lintian reports an error, a warning or a note"

root=$work/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -x "$dbgsym" "$root"

# The dependencies are computed from the programs: a dynamically linked one
# needs at least the C library, with a version; static ones need nothing.
depends=$(field "$deb" Depends)
needed=$(for program in "${programs[@]}"; do readelf -d "$root/usr/bin/$program"; done | grep -c NEEDED || true)
if ((needed > 0)); then
  [[ $depends =~ (^|\ )libc6\ \(\>=\ [0-9] ]] ||
    fail "dependencies not computed for dynamically linked programs: '$depends'"
else
  [[ -z $depends ]] || fail "static programs, yet the package depends on '$depends'"
fi
mapfile -t stray < <(cd "$root" && find . -type f ! -path './usr/bin/*' \
  ! -path './usr/share/man/man1/*' ! -path './usr/share/doc/morvu/*' \
  ! -path './usr/share/lintian/overrides/morvu' ! -path './usr/lib/debug/.build-id/*')
((${#stray[@]} == 0)) || fail "files outside the packages' places: ${stray[*]}"

# The user's README for Linux, which says apt removes the package; the record
# and uninstall of an install into a prefix stay out of it.
check_user_readme "$root/usr/share/doc/morvu/README" "$root" /usr package
for own in install_manifest.txt uninstall.sh; do
  [[ ! -e $root/usr/share/doc/morvu/$own ]] || fail "the package holds $own of an install into a prefix"
done

example=$root/usr/share/doc/morvu/morvu_3_inp.txt
for program in "${programs[@]}"; do
  page=$root/usr/share/man/man1/$program.1.gz
  [[ -f $page ]] || fail "the package lacks the page of $program"
  check_compressed "$page"
  zcat -- "$page" | grep -q '/usr/share/doc/morvu/README$' ||
    fail "the packaged page of $program does not name /usr/share/doc/morvu"
  check_page_files "$page" "$root" linux
  binary=$root/usr/bin/$program
  [[ $(file -b -- "$binary") == *", stripped"* ]] || fail "$program is not stripped"
  check_program_runs "$table" "$binary" "$example" "$work"
  answer=$("$binary" --version </dev/null | tr -d '\r')
  [[ $answer == "$program $version" ]] || fail "$program --version says '$answer', not $version"

  # The debug information, found the ways addr2line looks for it: by the
  # build-id of the installed program under /usr/lib/debug/.build-id/, and by
  # the name and checksum its debug link gives.
  [[ $(readelf -n -- "$binary") =~ Build\ ID:\ ([0-9a-f]{2})([0-9a-f]+) ]] ||
    fail "$program has no build-id"
  debug=$root/usr/lib/debug/.build-id/${BASH_REMATCH[1]}/${BASH_REMATCH[2]}.debug
  [[ -f $debug ]] || fail "the debug package lacks ${debug#"$root"} for $program"
  link=$(readelf --string-dump=.gnu_debuglink -- "$binary" | sed -n 's/^ *\[ *0\] *//p')
  [[ $link == "$(basename "$debug")" ]] || fail "$program links to debug file '$link'"
done

# A report of a packaged program resolves to the statement that failed, with
# the debug file next to the program, where addr2line also looks.
program=$root/usr/bin/morvu_9
[[ -x $program ]] || fail "the package lacks morvu_9"
report=$("$program" </dev/null 2>&1 >/dev/full) && fail "morvu_9 succeeded on /dev/full"
[[ $report =~ at\ ([0-9A-F]{8,})\. ]] || fail "no address in the report: $report"
address=0x${BASH_REMATCH[1]}
[[ $(readelf -n -- "$program") =~ Build\ ID:\ ([0-9a-f]{2})([0-9a-f]+) ]]
mkdir "$root/usr/bin/.debug"
cp -- "$root/usr/lib/debug/.build-id/${BASH_REMATCH[1]}/${BASH_REMATCH[2]}.debug" "$root/usr/bin/.debug/"
where=$(addr2line -f -i -e "$program" "$address")
[[ $where != *'??'* && $where =~ \.cpp:[0-9]+ ]] ||
  fail "addr2line cannot resolve $address in $program with its debug file: $where"
