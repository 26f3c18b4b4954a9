#!/usr/bin/env bash
# The Quick start's run command, taken from README.md itself, works in a clean
# copy of the tree with standard input at its end, and every program runs.
# Then every sh block of the README marked `<!-- checked -->` runs there as
# written, in order, each in a shell with only what a new user has: a fresh
# HOME, the system's PATH, no other variable of the test's. No command of it
# fails (bash -e), it prints no unresolved address (`??`), and the copy holds
# the same files afterwards, built trees aside: reading the README leaves a
# clone clean. The Prerequisites name every package .ci/run installs, since
# the test command needs each of them, and none it does not install.
# Usage: check_readme.sh SOURCE_DIR TABLE (the build's morvu_programs.txt)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_dir=$1 table=$2
mapfile -t programs < <(table_programs "$table")
((${#programs[@]} > 0)) || fail "no programs to run"

# The first sh block under "## Quick start", found the way .ci/run finds the second.
run_command=$(sed -n '/^## Quick start/,/^## [^Q]/p' "$source_dir/README.md" |
              sed -n '/^```sh$/,/^```$/p' | grep -v '^```' | sed -n 1p)
[[ -n $run_command ]] || fail "no run command in the Quick start of README.md"

readme_packages=$(sed -n '/^## Prerequisites/,/^## [^P]/p' "$source_dir/README.md" |
                  sed -n 's/^apt-get install //p' | head -n 1 | sed -E 's/(^| )-[^ ]*//g')
[[ -n $readme_packages ]] || fail "no apt-get install line in the Prerequisites of README.md"
ci_lines=$(sed -n '/^packages=(/,/^missing=()/p' "$source_dir/.ci/run" | sed '$d')
ci_packages() { local -a packages=(); eval "$1"; printf '%s\n' "${packages[@]}"; }
all=$(ci_packages "$ci_lines")
for package in $all; do
  [[ " $readme_packages " == *" $package "* ]] ||
    fail "README.md's Prerequisites lack $package, which .ci/run installs"
done
for package in $readme_packages; do
  grep -qx -- "$package" <<<"$all" || fail "README.md names $package, which .ci/run does not install"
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
  marker="== $program ($waits)"$'\n'
  rest=${text#*"$marker"}
  [[ $rest != "$text" ]] || fail "$program did not run:"$'\n'"$text"
  [[ $rest != *"$marker"* ]] || fail "$program ran twice"
  segment=${rest%%"== morvu_"*}
  # A bare LF is not the programs'; it may come from the runner between them.
  [[ $segment == *$'\n' && $segment != *$'\r\n' ]] && segment=${segment%$'\n'}
  printf '%s' "$segment" >"$work/$program.out"
  check_output "$table" "$program" "$work/$program.out"
done

# The files of the copy, build trees aside, with their contents.
files_of_copy() {
  (cd "$copy" && find . -path './build*' -prune -o -type f -print0 | sort -z | xargs -0 sha256sum)
}
before=$(files_of_copy)

mkdir -p "$work/home"
blocks=0
while IFS= read -r -d '' block; do
  blocks=$((blocks + 1))
  status=0
  out=$(cd "$copy" && env -i HOME="$work/home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
        bash --noprofile --norc -e -o pipefail -c "$block" 2>&1 </dev/null) || status=$?
  ((status == 0)) ||
    fail "the README's block"$'\n'"$block"$'\n'"ends with status $status:"$'\n'"$(tail -n 40 <<<"$out")"
  [[ $out != *'??'* ]] || fail "the README's block"$'\n'"$block"$'\n'"leaves an address unresolved:"$'\n'"$out"
done < <(awk '/^<!-- checked -->$/ { marked = 1; next }
              marked && /^```sh$/ { inside = 1; marked = 0; next }
              inside && /^```$/ { inside = 0; printf "%s", block; printf "%c", 0; block = ""; next }
              inside { block = block $0 "\n"; next }
              { marked = 0 }' "$source_dir/README.md")
((blocks > 0)) || fail "no checked blocks in README.md"
after=$(files_of_copy)
[[ $after == "$before" ]] ||
  fail "the README's checked blocks leave the clone changed:"$'\n'"$(diff <(echo "$before") <(echo "$after"))"
