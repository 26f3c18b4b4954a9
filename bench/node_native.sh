#!/usr/bin/env bash
# morvu_3 under Node.js against the native build, as whole processes, on
# generated numbers: in each round every command runs once on each count in
# turn, so a change in the machine's load touches each pair alike. Prints per
# command and count the median wall time with its range, the median of each
# round's ratio to the native run with its range, and the median peak
# resident memory; then the web modules' sizes and the site ZIP's.
# Standard output is a regular file, standard input /dev/null, and every
# run's bytes are compared with the native run's.
#   native  NATIVE_BUILD's morvu_3
#   node    WEB_BUILD's morvu_3.js, on the module the launcher picks (the
#           SIMD one on an engine that has SIMD)
#   plain   the same with the engine's SIMD probe answering no
#           (tests/web/without_simd.js), so on the plain module
#   before  BASELINE_WEB's morvu_3.js (another web build's bin/), if given
#
#   bench/node_native.sh NATIVE_BUILD WEB_BUILD [COUNT...]  (default 1000000 10000000)
# RUNS rounds (default 11).
set -euo pipefail
native=$(cd "${1:?usage: node_native.sh NATIVE_BUILD WEB_BUILD [COUNT...]}" && pwd)
web=$(cd "${2:?usage: node_native.sh NATIVE_BUILD WEB_BUILD [COUNT...]}" && pwd)
shift 2
counts=("$@")
((${#counts[@]} > 0)) || counts=(1000000 10000000)
runs=${RUNS:-11}
here=$(cd "$(dirname "$0")" && pwd)
baseline=${BASELINE_WEB:+$(cd "$BASELINE_WEB" && pwd)}
work=$(mktemp -d -p "$native" node_native.XXXXXX)
trap 'rm -rf "$work"' EXIT
node=(node --no-experimental-fetch)
order=(native node plain)
[[ -z $baseline ]] || order+=(before)

for count in "${counts[@]}"; do
  mkdir "$work/$count"
  "$native/bin/gen_numbers" "$count" >"$work/$count/morvu_3_inp.txt"
done

# One run: appends wall nanoseconds and peak KiB to WORK/COUNT/PROGRAM.{wall,peak}.
measure() {
  local count=$1 program=$2 dir=$work/$1 start end
  local -a command
  case $program in
    native) command=("$native/bin/morvu_3") ;;
    node) command=("${node[@]}" "$web/bin/morvu_3.js") ;;
    plain) command=("${node[@]}" -r "$here/../tests/web/without_simd.js" "$web/bin/morvu_3.js") ;;
    before) command=("${node[@]}" "$baseline/morvu_3.js") ;;
  esac
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f %M -o "$dir/peak" "${command[@]}" </dev/null >"$dir/out")
  end=$(date +%s%N)
  echo $((end - start)) >>"$dir/$program.wall"
  cat "$dir/peak" >>"$dir/$program.peak"
  if [[ $program == native ]]; then
    mv "$dir/out" "$dir/expected"
  else
    cmp -s "$dir/out" "$dir/expected" || { echo "$program on $count numbers: other bytes" >&2; exit 1; }
  fi
}

# median FILE and range FILE: of one number a line.
median() { sort -g "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
range() { sort -g "$1" | awk 'NR == 1 {low = $1} {high = $1} END {print low, high}'; }

for ((r = 0; r < runs; r++)); do
  for count in "${counts[@]}"; do
    for program in "${order[@]}"; do measure "$count" "$program"; done
  done
done

echo "$runs paired rounds, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %-7s %22s %22s %10s\n' numbers command "wall ms (range)" "÷ native (range)" "peak MiB"
for count in "${counts[@]}"; do
  dir=$work/$count
  for program in "${order[@]}"; do
    paste "$dir/$program.wall" "$dir/native.wall" | awk '{print $1 / $2}' >"$dir/$program.ratio"
    read -r wall_low wall_high < <(range "$dir/$program.wall")
    read -r ratio_low ratio_high < <(range "$dir/$program.ratio")
    awk -v n="$count" -v p="$program" -v w="$(median "$dir/$program.wall")" -v wl="$wall_low" \
      -v wh="$wall_high" -v r="$(median "$dir/$program.ratio")" -v rl="$ratio_low" \
      -v rh="$ratio_high" -v m="$(median "$dir/$program.peak")" \
      'BEGIN {printf "%-10d %-7s %8.1f (%5.1f-%5.1f) %8.2f (%4.2f-%4.2f) %10.1f\n",
              n, p, w / 1e6, wl / 1e6, wh / 1e6, r, rl, rh, m / 1024}'
  done
done

echo
echo "module and site sizes, bytes"
for file in "$web"/site/*.wasm "$web"/site/*.module.js "$web"/*.zip; do
  [[ -e $file ]] && printf '%10d  %s\n' "$(stat -c %s "$file")" "${file#"$web"/}"
done
