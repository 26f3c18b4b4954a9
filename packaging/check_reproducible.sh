#!/usr/bin/env bash
# The commit checked out in SOURCE_DIR, cloned into two directories whose paths
# differ in length and built there one after the other, at other times, in
# other time zones and locales: the release programs, the Debian package and
# its debug package, the Windows programs, ZIP and installer, and the web
# build's ZIP are the same bytes, and no program holds the path of its tree.
# Each ZIP holds one folder, the licence and a README among its files, in
# order of name, every entry with the commit's time. What is not committed is
# not built. Packages are made with the usual umask, 022, as Debian's package
# builder sets it: CPack gives the files it writes the packer's modes.
# Usage: check_reproducible.sh SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_dir=$1
commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null) || {
  echo "$source_dir is no git checkout: nothing to clone" >&2
  exit 77
}
for tool in cpack dpkg-deb x86_64-w64-mingw32-g++ makensis emcc; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
# The packages take the commit's time, not one set from outside.
unset SOURCE_DATE_EPOCH
umask 022

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
trees=("$work/a" "$work/a-tree-with-a-much-longer-name/b")

# build TREE TZ LOCALE: the release and Windows builds of TREE and their
# packages, under TREE/pkg.
build() {
  local tree=$1
  mkdir -p "$(dirname "$tree")"
  git clone -q --no-checkout "$source_dir" "$tree"
  git -C "$tree" checkout -q --detach "$commit"
  (
    cd "$tree"
    export TZ=$2 LC_ALL=$3
    for preset in release windows-release web-release; do
      cmake --preset "$preset" >build.log 2>&1 && cmake --build --preset "$preset" >>build.log 2>&1 ||
        { cat build.log >&2; fail "the $preset build failed in $tree"; }
    done
    cpack -G DEB --config build/release/CPackConfig.cmake -B pkg/deb >>build.log 2>&1 &&
      cpack -G "ZIP;NSIS" --config build/windows-release/CPackConfig.cmake -B pkg/windows \
        >>build.log 2>&1 || { cat build.log >&2; fail "cpack failed in $tree"; }
  )
}

build "${trees[0]}" UTC C.UTF-8
# Every time a packer could write moves on by at least one tick of the ZIP's
# two-second clock.
sleep 2
build "${trees[1]}" Pacific/Kiritimati C

read_programs "${trees[0]}/build/release/morvu_programs.txt"
made=()
for program in "${programs[@]}"; do
  made+=("build/release/bin/$program" "build/windows-release/bin/$program.exe")
done
for tree in "${trees[@]}"; do
  for file in "${made[@]}"; do
    ! grep -qF -- "$tree" "$tree/$file" || fail "$file holds the path of its tree, $tree"
  done
done
packages=$(cd "${trees[0]}" && find pkg -maxdepth 2 -type f \
             \( -name '*.deb' -o -name '*.ddeb' -o -name '*.zip' -o -name '*.exe' \) | sort)
[[ $(wc -l <<<"$packages") == 4 ]] ||
  fail "not a package, a debug package, a ZIP and an installer:"$'\n'"$packages"
mapfile -t -O "${#made[@]}" made <<<"$packages"
web_zip=$(cd "${trees[0]}" && ls build/web-release/morvu-*-web.zip) || fail "the web build made no ZIP"
made+=("$web_zip")

# The ZIPs' entries: one top folder, the licence and a README in it, in
# order of name, each with the commit's time (a ZIP's clock ticks in two
# seconds, in the packer's time zone, UTC).
commit_time=$(git -C "${trees[0]}" log -1 --format=%ct)
for zip in $(grep '\.zip$' <<<"$packages") "$web_zip"; do
  why=$(python3 -B - "${trees[0]}/$zip" "$commit_time" <<'PYTHON'
import sys, time, zipfile
path, epoch = sys.argv[1], int(sys.argv[2])
names = [info.filename for info in zipfile.ZipFile(path).infolist()]
times = {info.date_time for info in zipfile.ZipFile(path).infolist()}
top = {name.split("/")[0] for name in names}
expected = time.gmtime(epoch - epoch % 2)[:6]
if len(top) != 1 or any("/" not in name for name in names):
    print("its entries are not in one folder:", sorted(top))
elif not {f"{min(top)}/{name}" for name in ("LICENSE.txt", "README.txt")} <= set(names):
    print("it lacks LICENSE.txt or README.txt:", names)
elif names != sorted(names):
    print("its entries are not in order of name:", names)
elif times != {expected}:
    print("its entries' times are", sorted(times), "not the commit's,", expected)
PYTHON
  )
  [[ -z $why ]] || fail "$zip: $why"
done
different=()
for file in "${made[@]}"; do
  [[ -f ${trees[1]}/$file ]] || fail "the second build made no $file"
  cmp -s -- "${trees[0]}/$file" "${trees[1]}/$file" || different+=("$file")
done
((${#different[@]} == 0)) || fail "built twice from $commit, these differ: ${different[*]}"
echo "the same bytes from two directories: ${#made[@]} files of $commit"
