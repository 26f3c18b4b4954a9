#!/usr/bin/env bash
# Whole-process time and peak memory of morvu_3 against two yardsticks: the
# floor of a list design and the iostream program a C++ user writes instead.
#
#   bench/morvu_3_scaling.sh BUILD_DIR [COUNTS...]   (default counts: 1M 10M 20M)
#
# Every round runs every program on every input size in turn, so a drift of
# the machine's speed touches all figures alike; each figure is the median of
# RUNS rounds (default 5). Prints one row per input size and program, and
# writes the rows to BUILD_DIR/morvu_3_scaling.dat for bench/plot_scaling.gp.
set -euo pipefail
build=$(cd "${1:?usage: morvu_3_scaling.sh BUILD_DIR [COUNTS...]}" && pwd)
shift
counts=("$@")
((${#counts[@]} > 0)) || counts=(1000000 10000000 20000000)
runs=${RUNS:-5}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A programs=([morvu_3]=$bin/morvu_3 [floor]=$bin/floor_list [iostream]=$bin/iostream_list)
order=(morvu_3 floor iostream)

# One run in DIR: appends nanoseconds and peak kilobytes of the whole process
# to DIR/PROGRAM.ns and DIR/PROGRAM.kb.
measure() {
  local dir=$1 program=$2 start end
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f '%M' -o "$dir/kb" "${programs[$program]}" </dev/null >"$dir/out")
  end=$(date +%s%N)
  echo $((end - start)) >>"$dir/$program.ns"
  cat "$dir/kb" >>"$dir/$program.kb"
}

median() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for count in "${counts[@]}"; do
  mkdir "$work/$count"
  "$bin/gen_numbers" "$count" >"$work/$count/morvu_3_inp.txt"
done
for ((r = 0; r < runs; r++)); do
  for count in "${counts[@]}"; do
    for program in "${order[@]}"; do measure "$work/$count" "$program"; done
  done
done

dat=$build/morvu_3_scaling.dat
echo "# count program ns_per_number bytes_per_number" >"$dat"
printf '%10s  %-9s  %14s  %16s  %13s\n' numbers program "ns per number" "peak B per num" "time / floor"
for count in "${counts[@]}"; do
  floor_ns=$(median "$work/$count/floor.ns")
  for program in "${order[@]}"; do
    ns=$(median "$work/$count/$program.ns")
    kb=$(median "$work/$count/$program.kb")
    awk -v c="$count" -v p="$program" -v t="$ns" -v k="$kb" -v f="$floor_ns" 'BEGIN {
      printf "%10d  %-9s  %14.1f  %16.1f  %13.3f\n", c, p, t / c, k * 1024 / c, t / f
    }'
    awk -v c="$count" -v p="$program" -v t="$ns" -v k="$kb" \
      'BEGIN {printf "%d %s %.2f %.2f\n", c, p, t / c, k * 1024 / c}' >>"$dat"
  done
done
