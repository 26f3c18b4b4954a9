#!/usr/bin/env bash
# The README's uninstall command, run after `cpack -G DEB` in the same build,
# leaves the home of a new user as it was before the install: in a fresh,
# empty home with the prefix ~/.local, and in one whose ~/.local holds files
# and folders of others, an empty folder the install uses among them. Run
# twice over itself, the install is still removed whole; neither cpack nor an
# install under DESTDIR touches its record in the prefix. A file of the
# user's in a folder the install made stays, with a note. A record naming a
# path outside the prefix makes the uninstall remove nothing. The installed
# README gives the same command.
# Usage: check_uninstall.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 source_dir=$2

# The README's uninstall block: its one command.
command=$(awk '/^## Installing and uninstalling$/ { inside = 1; next }
               inside && /^## / { exit }
               inside && /^```sh$/ { ++blocks; next }
               inside && blocks == 2 && /^```$/ { exit }
               inside && blocks == 2 { print }' "$source_dir/README.md")
[[ -n $command && $command != *$'\n'* ]] ||
  fail "the README's second block of 'Installing and uninstalling' is not one command: $command"
[[ $command == *uninstall* ]] || fail "the README's uninstall block runs no uninstall: $command"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
home=$work/home
prefix=$home/.local

# Every path under the home, with its kind, size and contents.
snapshot() {
  (cd "${1:-$home}" && find . -print0 | sort -z | xargs -0 stat -c '%n %F %s' &&
   find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
install_here() {
  local log
  log=$(cmake --install "$build" --prefix "$prefix" 2>&1) || fail "cmake --install failed:"$'\n'"$log"
}
package() {
  local log
  log=$(cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" 2>&1) ||
    fail "cpack failed:"$'\n'"$log"
  rm -rf -- "$work/pkg"
}
uninstall() {
  (cd "$work" && env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin bash -e -c "$command") ||
    fail "'$command' failed"
}
record=$prefix/share/doc/morvu/install_manifest.txt

# A fresh, empty home; the install twice.
mkdir "$home"
before=$(snapshot)
install_here
install_here
cp -- "$record" "$work/record"
package
cmp -s -- "$record" "$work/record" || fail "cpack -G DEB changed the record of the install in the prefix"
# An install staged under DESTDIR, for a package, writes no record there or here.
log=$(DESTDIR=$work/stage cmake --install "$build" --prefix "$prefix" 2>&1) ||
  fail "cmake --install under DESTDIR failed:"$'\n'"$log"
cmp -s -- "$record" "$work/record" || fail "an install under DESTDIR changed the record of the install in the prefix"
[[ -f $work/stage$prefix/share/doc/morvu/README ]] || fail "no README staged under DESTDIR"
for own in install_manifest.txt uninstall.sh; do
  [[ ! -e $work/stage$prefix/share/doc/morvu/$own ]] || fail "an install under DESTDIR stages $own"
done
rm -rf -- "$work/stage"
readme=$prefix/share/doc/morvu/README
grep -qxF "  \$ ${command/\~/$home}" "$readme" || fail "the installed README does not give '$command'"
uninstall
after=$(snapshot)
[[ $after == "$before" ]] ||
  fail "install, cpack and '$command' leave a fresh home changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"

# A ~/.local of others: a program, a document, and the empty folder of the
# manual pages, which the install fills and the uninstall must keep.
mkdir -p "$prefix/bin" "$prefix/share/man/man1" "$prefix/share/doc/other"
echo 'echo other' >"$prefix/bin/other"
echo 'Not morvu.' >"$prefix/share/doc/other/README"
before=$(snapshot)
install_here
package
uninstall
after=$(snapshot)
[[ $after == "$before" ]] ||
  fail "install, cpack and '$command' leave a used ~/.local changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"

# A file of the user's left in a folder the install made: it stays, and so do
# the folders that hold it; all else goes, and the uninstall succeeds with a
# note naming that folder.
rm -rf -- "$home"
mkdir "$home"
install_here
notes=share/doc/morvu/.my-notes
echo 'mine' >"$prefix/$notes"
mkdir -p "$work/expected/.local/${notes%/*}"
echo 'mine' >"$work/expected/.local/$notes"
status=0
note=$(cd "$work" && env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin bash -e -c "$command" 2>&1) ||
  status=$?
((status == 0)) || fail "'$command' with a file of the user's in $prefix/${notes%/*} exits with $status: $note"
[[ $note == *"$prefix/${notes%/*} stays"* ]] ||
  fail "'$command' with a file of the user's in $prefix/${notes%/*} does not say it stays: $note"
after=$(snapshot)
expected=$(snapshot "$work/expected")
[[ $after == "$expected" ]] ||
  fail "'$command' with a file of the user's left in $prefix/${notes%/*} leaves:"$'\n'"$(diff <(echo "$expected") <(echo "$after"))"
rm -rf -- "$home"
mkdir "$home"

# A record that names a file beside the prefix: the uninstall stops before
# it removes anything.
echo outside >"$home/outside"
install_here
echo 'file ../outside' >>"$record"
before=$(snapshot)
(cd "$work" && env -i HOME="$home" PATH=/usr/bin:/bin bash -c "$command" 2>/dev/null) &&
  fail "the uninstall took a record that names ../outside"
after=$(snapshot)
[[ $after == "$before" ]] ||
  fail "the uninstall of a record naming ../outside changed the home:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
