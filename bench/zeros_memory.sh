#!/usr/bin/env bash
# Time and peak memory of morvu_3 on one number written with 100 MB of leading
# zeros, next to the same number written plainly and with 1 MB of zeros: the
# loader keeps no token text, so past the fixed block buffer the peak does
# not move with the token's length.
#   bench/zeros_memory.sh PROGRAM     (e.g. build/release/bin/morvu_3)
set -euo pipefail
program=$(realpath "${1:?usage: zeros_memory.sh PROGRAM}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-22s %12s %8s %14s  %s\n' input bytes seconds "peak RSS KiB" output
run() {
  local name=$1
  mkdir -p "$work/$name"
  cat >"$work/$name/morvu_3_inp.txt"
  local size out
  size=$(stat -c %s "$work/$name/morvu_3_inp.txt")
  out=$(cd "$work/$name" && /usr/bin/time -f '%e %M' -o ../time "$program" </dev/null)
  read -r seconds peak <"$work/time"
  printf '%-22s %12s %8s %14s  "%s"\n' "$name" "$size" "$seconds" "$peak" "$out"
  if [[ $out != "7 " ]]; then
    echo "wrong output for $name" >&2
    exit 1
  fi
}
printf '7' | run plain
# The first fills the block buffer once; from there on nothing should grow.
{ head -c 1000000 /dev/zero | tr '\0' 0; printf '7'; } | run zeros_1MB
{ head -c 100000000 /dev/zero | tr '\0' 0; printf '7'; } | run zeros_100MB
