#!/usr/bin/env bash
# What the documents tell a user to type works. The README's Quick start
# names the three packages the build needs, then the run command and the
# whole test command, the entry .ci/run runs; the run command works in a
# clean copy of the tree with standard input at its end, and every program
# runs after the line that says what it shows. The contributor guide's
# package line names every package .ci/run installs and none it does not;
# the apt line of the Windows packages (docs/packaging.md) names only such
# packages, and each program the Windows build of its checked block ran
# comes from one of them or from a package one of them depends on.
# Then every sh block marked `<!-- checked -->` in README.md and in the
# documents under docs/ (in the order of their names) runs there as
# written, in order, each in a shell with only what a new user has: a home
# directory as /etc/skel makes it, the system's PATH, no other variable of
# the test's. No command of it fails (bash -e), it prints no unresolved
# address (`??`), and the copy holds the same files afterwards, built trees
# aside, and the home directory is as it was: reading the documents leaves a
# clone and a home clean.
# Every path a text or a comment of the tree names is there
# (stale_paths.py); the stale ones are named at the end, after the rest has
# run.
# Usage: check_documents.sh SOURCE_DIR TABLE (the build's morvu_programs.txt)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_dir=$1 table=$2
read_programs "$table"
readme=$source_dir/README.md
guide=$source_dir/docs/contributing.md
stale_status=0
stale=$(python3 -B "$(dirname "$0")/stale_paths.py" "$source_dir" 2>&1) || stale_status=$?

# The lines of the Nth sh block (from 1) of section $2 of document $1.
section_block() {
  local document=$1 section=$2 n=$3
  awk -v section="$section" -v n="$n" '
    /^## / { inside_section = ($0 == "## " section) }
    inside_section && /^```sh$/ { ++blocks; inside = (blocks == n); next }
    inside && /^```$/ { inside = 0 }
    inside { print }' "$document"
}
# The packages of an `apt-get install` line, its options dropped.
packages_of() { sed -n 's/^apt-get install //p' | head -n 1 | sed -E 's/(^| )-[^ ]*//g' | xargs; }

quick_packages=$(section_block "$readme" "Quick start" 1 | packages_of)
[[ $quick_packages == "cmake ninja-build g++" ]] ||
  fail "the Quick start of README.md does not install cmake ninja-build g++ first and alone: $quick_packages"
run_command=$(section_block "$readme" "Quick start" 2 | sed -n 1p)
[[ -n $run_command ]] || fail "no run command in the Quick start of README.md"
test_command=$(section_block "$readme" "Quick start" 2 | sed -n 2p)
ci_entry=$(sed -n 's/^test_entry=//p' "$source_dir/.ci/run")
[[ -n $ci_entry ]] || fail ".ci/run names no test_entry"
[[ $test_command == "$ci_entry" ]] ||
  fail "the Quick start's test command is '$test_command'; .ci/run runs '$ci_entry'"

guide_packages=$(section_block "$guide" "Prerequisites" 1 | packages_of)
[[ -n $guide_packages ]] || fail "no apt-get install line in the Prerequisites of docs/contributing.md"
ci_lines=$(sed -n '/^packages=(/,/^missing=()/p' "$source_dir/.ci/run" | sed '$d')
ci_packages() { local -a packages=(); eval "$1"; printf '%s\n' "${packages[@]}"; }
all=$(ci_packages "$ci_lines")
for package in $all; do
  [[ " $guide_packages " == *" $package "* ]] ||
    fail "docs/contributing.md's Prerequisites lack $package, which .ci/run installs"
done
for package in $guide_packages $quick_packages; do
  grep -qx -- "$package" <<<"$all" || fail "the documents name $package, which .ci/run does not install"
done

# The apt line of the Windows packages names packages .ci/run installs; what
# the build that follows it runs is checked once its block has run.
windows_doc=$source_dir/docs/packaging.md
windows_packages=$(section_block "$windows_doc" "The Windows packages" 1 | packages_of)
[[ -n $windows_packages ]] || fail "no apt-get install line in the Windows packages of docs/packaging.md"
for package in $windows_packages; do
  grep -qx -- "$package" <<<"$all" ||
    fail "docs/packaging.md's Windows packages name $package, which .ci/run does not install"
done

# The README is a front page of at most 260 lines; the details are in docs/.
lines=$(wc -l <"$readme")
((lines <= 260)) || fail "README.md has $lines lines, more than the 260 of a front page"

# The inner loop's unit check is one command in both guides, and its time
# is the README's alone.
unit_check=$(section_block "$guide" "The inner loop" 1 | grep '^ctest ')
[[ -n $unit_check ]] || fail "docs/contributing.md's inner loop runs no ctest"
sed -n '/^## Checks$/,/^## /p' "$readme" | grep -qF "| \`${unit_check//|/\\|}\` |" ||
  fail "README.md's Checks give no row for the inner loop's '$unit_check'"
inner_loop=$(awk '/^## / { inside = ($0 == "## The inner loop") } inside' "$guide")
! grep -qE '\<(seconds?|[0-9.]+ s)\>' <<<"$inner_loop" ||
  fail "docs/contributing.md's inner loop gives a time of its own; the README's Checks hold it"

# A block moves no reader's shell: a cd stays inside ( ... ), so the next
# block starts where the reader is.
for document in "$readme" "$source_dir"/docs/*.md; do
  moved=$(awk '/^```sh$/ { inside = 1; next }
               /^```$/ { inside = 0 }
               inside && match($0, /(^|[;&|(] *)(cd|pushd) /) {
                 before = substr($0, 1, RSTART + RLENGTH - 1)
                 if (gsub(/\(/, "(", before) <= gsub(/\)/, ")", before)) print FILENAME ":" NR ": " $0
               }' "$document")
  [[ -z $moved ]] || fail "a block moves the reader's shell; keep its cd inside ( ... ):"$'\n'"$moved"
done

# The README's table of the programs says of each what the build's table says:
# whether it reads the input file and whether it waits.
for program in "${programs[@]}"; do
  row=$(sed -n '/^## The programs/,/^## [^T]/p' "$source_dir/README.md" | grep -F "| \`$program\` |") ||
    fail "README.md's table of the programs has no row for $program"
  IFS='|' read -r _ _ reads _ then _ <<<"$row"
  says_reads=no-file says_waits=exits
  [[ $reads != " nothing " ]] && says_reads=reads-file
  [[ $then == *"waits for a line"* ]] && says_waits=waits
  [[ $says_reads == $(table_field "$table" "$program" input) ]] ||
    fail "README.md says $program reads$reads; the build's table says otherwise"
  [[ $says_waits == $(table_field "$table" "$program" waits) ]] ||
    fail "README.md says $program then$then; the build's table says otherwise"
done

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
copy=$work/morvu
mkdir "$copy"
# The working tree without build output or anything else git ignores.
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$source_dir" &&
   git ls-files -z --cached --others --exclude-standard |
   while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
   tar --null -T - -cf -) | tar -C "$copy" -xf -
else
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$copy" -xf -
fi

out=$work/run.out
status=0
(cd "$copy" && bash -c "$run_command") </dev/null >"$out" 2>&1 || status=$?
((status == 0)) || fail "'$run_command' exited with status $status:"$'\n'"$(tail -n 40 "$out")"

read_contents text "$out"
for program in "${programs[@]}"; do
  waits="waits for Enter"
  [[ $(table_field "$table" "$program" waits) == exits ]] && waits="exits at once"
  # The line before it: the program, a few words on what it shows, and how it ends.
  marker="== $program: "
  rest=${text#*$'\n'"$marker"}
  [[ $text == "$marker"* ]] && rest=${text#"$marker"}
  [[ $rest != "$text" ]] || fail "$program did not run:"$'\n'"$text"
  [[ $rest != *$'\n'"$marker"* ]] || fail "$program ran twice"
  line=${rest%%$'\n'*}
  [[ $line == ?*", then $waits" ]] || fail "the line before $program does not end ', then $waits': $line"
  rest=${rest#*$'\n'}
  segment=${rest%%"== morvu_"*}
  # A bare LF is not the programs'; it may come from the runner between them.
  [[ $segment == *$'\n' && $segment != *$'\r\n' ]] && segment=${segment%$'\n'}
  printf '%s' "$segment" >"$work/$program.out"
  check_output "$table" "$program" "$work/$program.out"
done

# An install right after the Quick start finds what it needs, and its
# uninstall takes away all it put there, the prefix it made included.
quick=$work/quick-start
log=$(cd "$copy" && cmake --install build/release --prefix "$quick" 2>&1) ||
  fail "after '$run_command', cmake --install fails:"$'\n'"$(tail -n 20 <<<"$log")"
log=$(sh "$quick/share/doc/morvu/uninstall.sh" 2>&1) || fail "the uninstall after the Quick start fails: $log"
[[ ! -e $quick ]] || fail "the uninstall after the Quick start leaves"$'\n'"$(find "$quick")"

# The files of the copy, build trees aside, with their contents.
files_of_copy() {
  (cd "$copy" && find . -path './build*' -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
}
before=$(files_of_copy)

# A new user's home, and a snapshot of it with its contents.
home=$work/home
mkdir "$home"
cp -R /etc/skel/. "$home"
files_of_home() {
  (cd "$home" && find . -print0 | sort -z | xargs -0 stat -c '%n %F %s' &&
   find . -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
home_before=$(files_of_home)

# The documents in the order their blocks run.
documents=("$readme")
while IFS= read -r -d '' document; do documents+=("$document"); done \
  < <(find "$source_dir/docs" -maxdepth 1 -name '*.md' -print0 | sort -z)
blocks=0
for document in "${documents[@]}"; do
  name=${document#"$source_dir/"}
  while IFS= read -r -d '' block; do
    blocks=$((blocks + 1))
    status=0
    out=$(cd "$copy" && env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
          bash --noprofile --norc -e -o pipefail -c "$block" 2>&1 </dev/null) || status=$?
    ((status == 0)) ||
      fail "the block of $name"$'\n'"$block"$'\n'"ends with status $status:"$'\n'"$(tail -n 40 <<<"$out")"
    [[ $out != *'??'* ]] ||
      fail "the block of $name"$'\n'"$block"$'\n'"leaves an address unresolved:"$'\n'"$out"
  done < <(awk '/^<!-- checked -->$/ { marked = 1; next }
                marked && /^```sh$/ { inside = 1; marked = 0; next }
                inside && /^```$/ { inside = 0; printf "%s", block; printf "%c", 0; block = ""; next }
                inside { block = block $0 "\n"; next }
                { marked = 0 }' "$document")
done
((blocks > 0)) || fail "no checked blocks in the documents"

# Each program the Windows build and its packages ran comes from a package of
# their apt line or from one such a package depends on.
windows_build=$copy/build/windows-release
[[ -f $windows_build/CMakeCache.txt ]] || fail "no checked block of docs/packaging.md builds $windows_build"
needed=$(for package in $windows_packages; do
  echo "$package"
  dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "$package" | tr ',|' '\n' |
    sed -E 's/\(.*\)//; s/:any//; s/^ *//; s/ *$//'
done | sort -u)
for tool in CMAKE_COMMAND CMAKE_MAKE_PROGRAM CMAKE_CXX_COMPILER MORVU_GROFF makensis; do
  if [[ $tool == makensis ]]; then
    path=$(command -v makensis) || fail "no makensis"
  elif [[ $tool == CMAKE_CXX_COMPILER ]]; then
    path=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$windows_build"/CMakeFiles/*/CMakeCXXCompiler.cmake)
  else
    path=$(sed -n "s/^$tool:[A-Z]*=//p" "$windows_build/CMakeCache.txt")
  fi
  owner=$(dpkg-query -S -- "$(readlink -f -- "$path")" 2>/dev/null | sed -n '1s/:.*//p')
  if [[ -z $owner ]] || ! grep -qx -- "$owner" <<<"$needed"; then
    fail "the Windows build ran $path, from ${owner:-no package}, which the apt line of docs/packaging.md does not bring"
  fi
done
after=$(files_of_copy)
[[ $after == "$before" ]] ||
  fail "the documents' checked blocks leave the clone changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
home_after=$(files_of_home)
[[ $home_after == "$home_before" ]] ||
  fail "the documents' checked blocks leave the home directory changed:"$'\n'"$(diff <(echo "$home_before") <(echo "$home_after"))"
((stale_status == 0)) || fail "the texts and comments name paths the tree does not hold:"$'\n'"$stale"
