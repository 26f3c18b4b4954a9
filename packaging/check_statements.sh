#!/usr/bin/env bash
# Statements of the documents (README.md and docs/*.md) and the manual pages
# that say what a program does,
# each taken from the document and run against the programs: morvu_3's output
# on the shipped example, the field count awk sees, the token/value pairs of
# the input format, the closing wait's rule for CR, and the changelog's
# version against the package's.
# Usage: check_statements.sh SOURCE_DIR BIN_DIR PAGE_DIR VERSION PROGRAM_TABLE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
source_dir=$1 bin=$2 page_dir=$3 version=$4 table=$5
documents=("$source_dir/README.md" "$source_dir"/docs/*.md)

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# The documents as one line: their line breaks and indents are blanks.
readme_text=$(cat -- "${documents[@]}" | tr '\n' ' ' | tr -s ' ')
# A page as a reader sees it, on one line.
page_text() {
  groff -man -Tascii -P-cbou -rLL=2000n "$page_dir/$1.1" | tr -s ' \n' '  '
}

# morvu_3 run on input file content $1 in a fresh directory; its standard output.
morvu_3_on() {
  local dir
  dir=$(mktemp -d -p "$work")
  printf '%s' "$1" >"$dir/morvu_3_inp.txt"
  (cd "$dir" && "$bin/morvu_3" </dev/null)
}

# 1. The output line the documents give for the shipped example.
pattern='on the shipped example \(`examples/morvu_3_inp.txt`\) writes `([^`]*)`'
[[ $readme_text =~ $pattern ]] || fail "the documents give no output for the shipped example"
stated=${BASH_REMATCH[1]}
actual=$(morvu_3_on "$(cat -- "$source_dir/examples/morvu_3_inp.txt")")
[[ $actual == "$stated" ]] ||
  fail "the documents say morvu_3 writes '$stated' on the example; it writes '$actual'"

# 2. What a tool that splits lines at LF makes of a line: "`COMMAND` prints N
# for 20 values", the command run as written, its first line N.
pattern='`([^`]*)` prints ([0-9]+) for 20 values'
[[ $readme_text =~ $pattern ]] || fail "the documents state no field count for 20 values"
command=${BASH_REMATCH[1]} count=${BASH_REMATCH[2]}
first=$(cd "$work" && PATH="$bin:$PATH" bash -o pipefail -c "$command" | head -n 1)
[[ $first == "$count" ]] || fail "the documents: '$command' prints $first first, not $count"

# 3. Every "TOKEN is VALUE" of the input format, in the documents (tokens in
# backticks) and in morvu_3(1), run through morvu_3: the value, and behind a
# negative one its absolute value (which wraps for the smallest).
pairs=$(grep -oE '`[-+]?[$xX0-9][^` ]*` is -?[0-9]+' <<<"$readme_text" | tr -d '`'
        grep -oE '(^| )[-+]?[$xX0-9][$0-9A-Fa-fxX]* is -?[0-9]+' <<<"$(page_text morvu_3)" |
          sed 's/^ //')
(($(wc -l <<<"$pairs") >= 5)) || fail "too few token/value pairs found: $pairs"
while read -r token _ value; do
  expected="$value "
  if ((value < 0)); then
    absolute=$((-value))
    ((absolute > 2147483647)) && absolute=$value
    expected+="$absolute "
  fi
  actual=$(morvu_3_on "$token")
  [[ $actual == "$expected" ]] ||
    fail "the documents say $token is $value; morvu_3 writes '$actual' for it"
done <<<"$pairs"

# 4. The closing wait's rule for CR, as the documents and the pages state it: a
# lone CR does not end the line, CR LF ends it. Each waiting program then
# leaves exactly the rest behind its line to the next reader of the pipe.
[[ $readme_text == *"CR LF counts as one line end; a lone CR does not end the line"* ]] ||
  fail "the documents no longer state the closing wait's rule for CR"
rule="A carriage return directly followed by a line feed ends the line with it; a carriage return followed by anything else does not end it."
mapfile -t waiting < <(awk '!/^#/ && $2 == "waits" { print $1 }' "$table")
((${#waiting[@]} > 0)) || fail "the program table $table names no program that waits"
for program in "${waiting[@]}"; do
  [[ $(page_text "$program") == *"$rule"* ]] || fail "$program(1) does not state: $rule"
  dir=$(mktemp -d -p "$work")
  printf '1' >"$dir/morvu_3_inp.txt"
  for input in 'typed\rtext\nrest\n' 'typed\r\nrest\n'; do
    left=$(cd "$dir" && printf "$input" | { "$bin/$program" >/dev/null; cat; })
    [[ $left == rest ]] ||
      fail "$program on $input leaves $(printf '%q' "$left"), not the line behind its own"
  done
done

# 5. The changelog's newest entry is the version the package is built with.
entry=$(head -n 1 "$source_dir/packaging/debian/changelog")
[[ $entry =~ ^morvu\ \(([^\)]*)\) ]] || fail "the changelog's first line is no entry: $entry"
[[ ${BASH_REMATCH[1]} == "$version" ]] ||
  fail "the changelog's newest entry is ${BASH_REMATCH[1]}, the package $version"
