#!/usr/bin/env bash
# `cmake --install` into a temporary prefix leaves each program in bin/ with
# its manual page where man finds it, the documentation, and nothing else; the
# installed programs run.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR PROGRAM...
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$1 source_dir=$2
shift 2
(($# > 0)) || fail "no programs to install"

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
prefix=$work/usr
log=$(cmake --install "$build" --prefix "$prefix" 2>&1) || fail "cmake --install failed:"$'\n'"$log"

doc=$prefix/share/doc/morvu
expected=("$doc/README.md")
cmp -s -- "$source_dir/README.md" "$doc/README.md" || fail "README.md not installed in $doc"
example=
if [[ -e $source_dir/examples/morvu_3_inp.txt ]]; then
  example=$doc/morvu_3_inp.txt
  expected+=("$example")
  cmp -s -- "$source_dir/examples/morvu_3_inp.txt" "$example" || fail "example input not installed"
fi

for program in "$@"; do
  binary=$prefix/bin/$program page=$prefix/share/man/man1/$program.1
  expected+=("$binary" "$page")
  [[ -x $binary ]] || fail "$program not installed in $prefix/bin"
  cmp -s -- "$source_dir/man/$program.1" "$page" || fail "manual page of $program not installed"
  found=$(man --manpath="$prefix/share/man" -w "$program" 2>&1) ||
    fail "man does not find the page of $program: $found"
  [[ $found == "$page" ]] || fail "man finds $found for $program, not $page"
  if [[ $program == morvu_3 && -z $example ]]; then
    fail "morvu_3 is installed without its example input"
  fi
  check_program_runs "$binary" "$example" "$work"
done

# Nothing else: no library, header or test lands in the prefix.
mapfile -t installed < <(find "$prefix" -type f | sort)
mapfile -t expected < <(printf '%s\n' "${expected[@]}" | sort)
[[ "${installed[*]}" == "${expected[*]}" ]] ||
  fail "installed files differ from the expected ones:"$'\n'"$(diff <(printf '%s\n' "${expected[@]}") <(printf '%s\n' "${installed[@]}"))"
