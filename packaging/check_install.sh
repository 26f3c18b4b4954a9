#!/usr/bin/env bash
# `cmake --install` into a temporary prefix leaves each program in bin/ with
# its compressed manual page where man finds it, naming the paths of this
# prefix and no file the install lacks; the documents, the user's README
# among them; the record of the install, listing each of its files and
# folders, and the uninstall that reads it; and nothing else. The installed
# programs run.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 source_dir=$2
read_programs "$build"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
prefix=$work/usr
log=$(cmake --install "$build" --prefix "$prefix" 2>&1) || fail "cmake --install failed:"$'\n'"$log"

doc=$prefix/share/doc/morvu
example=$doc/morvu_3_inp.txt
record=$doc/install_manifest.txt
expected=("$doc/README" "$example" "$doc/copyright" "$doc/changelog.gz" "$record" "$doc/uninstall.sh")
check_user_readme "$doc/README" "" "$prefix" prefix
cmp -s -- "$source_dir/examples/morvu_3_inp.txt" "$example" || fail "example input not installed"
grep -q '^License: Expat$' "$doc/copyright" || fail "the copyright file names no licence"
grep -qF "$(sed -n 3p "$source_dir/LICENSE")" "$doc/copyright" ||
  fail "the copyright file lacks the copyright line of LICENSE"

for program in "${programs[@]}"; do
  binary=$prefix/bin/$program page=$prefix/share/man/man1/$program.1.gz
  expected+=("$binary" "$page")
  [[ -x $binary ]] || fail "$program not installed in $prefix/bin"
  check_compressed "$page"
  text=$(zcat -- "$page")
  [[ $text == *"$doc/README"* && $text == *"$prefix/bin/$program"* ]] ||
    fail "the installed page of $program does not name the paths under $prefix"
  [[ $text != *"@MORVU_"* ]] || fail "the installed page of $program keeps a placeholder"
  check_page_files "$page" "" linux
  found=$(man --manpath="$prefix/share/man" -w "$program" 2>&1) ||
    fail "man does not find the page of $program: $found"
  [[ $found == "$page" ]] || fail "man finds $found for $program, not $page"
  check_program_runs "$table" "$binary" "$example" "$work"
done

# The examples of the installed pages and README, which name this prefix's paths.
for program in "${programs[@]}"; do
  check_page_examples "$prefix/share/man/man1/$program.1.gz" "$prefix/bin"
done
check_readme_examples "$doc/README" "$prefix/bin" "$table"

# Nothing else: no library, header or test lands in the prefix.
mapfile -t installed < <(find "$prefix" -type f | sort)
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | sort)
[[ "${installed[*]}" == "${expected[*]}" ]] ||
  fail "installed files differ from the expected ones:"$'\n'"$(diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "${installed[@]}"))"

# The record lists every file, and, the prefix being new, every folder, the
# prefix among them, each folder before the one it lies in.
listed=$(cd "$prefix" && { find . -type f | sed 's|^\./|file |'
                           find . -type d | sed -e 's|^\./|folder |' -e 's|^\.$|folder .|'; } | sort)
recorded=$(grep -v '^#' "$record")
[[ $(sort <<<"$recorded") == "$listed" ]] ||
  fail "the record of the install differs from the prefix:"$'\n'"$(diff <(echo "$listed") <(sort <<<"$recorded"))"
order=$(sed -n 's/^folder //p' <<<"$recorded" |
        awk '{ for (i = 1; i < NR; ++i) if (seen[i] == "." || index($0, seen[i] "/") == 1)
                 print $0 " after " seen[i]
               seen[NR] = $0 }')
[[ -z $order ]] || fail "the record lists a folder after the one it lies in: $order"
