#!/usr/bin/env bash
# Whole-process time and peak memory of morvu_3 against two yardsticks: the
# floor of a list design and the iostream program a C++ user writes instead.
#
#   bench/morvu_3_scaling.sh BUILD_DIR [COUNTS...]   (default counts: 1M 10M 20M)
#
# Prints one row per input size and program, and writes the rows to
# BUILD_DIR/morvu_3_scaling.dat for bench/plot_scaling.gp.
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

# One run: prints "nanoseconds kilobytes" of the whole process.
measure() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$work/kb" "$1" </dev/null >"$work/out" 2>/dev/null
  end=$(date +%s%N)
  echo "$((end - start)) $(cat "$work/kb")"
}

median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

dat=$build/morvu_3_scaling.dat
echo "# count program ns_per_number bytes_per_number" >"$dat"
printf '%10s  %-9s  %14s  %16s  %13s\n' numbers program "ns per number" "peak B per num" "time / floor"
for count in "${counts[@]}"; do
  "$bin/gen_numbers" "$count" >"$work/morvu_3_inp.txt"
  cd "$work"
  declare -A ns=() kb=()
  for program in "${order[@]}"; do : >"$work/$program.ns"; : >"$work/$program.kb"; done
  # Interleaved, so a drift of the machine's speed touches every program alike.
  for ((r = 0; r < runs; r++)); do
    for program in "${order[@]}"; do
      read -r t m < <(measure "${programs[$program]}")
      echo "$t" >>"$work/$program.ns"
      echo "$m" >>"$work/$program.kb"
    done
  done
  for program in "${order[@]}"; do
    ns[$program]=$(median <"$work/$program.ns")
    kb[$program]=$(median <"$work/$program.kb")
  done
  for program in "${order[@]}"; do
    per_ns=$(awk -v t="${ns[$program]}" -v n="$count" 'BEGIN {printf "%.1f", t / n}')
    per_b=$(awk -v k="${kb[$program]}" -v n="$count" 'BEGIN {printf "%.1f", k * 1024 / n}')
    ratio=$(awk -v a="${ns[$program]}" -v b="${ns[floor]}" 'BEGIN {printf "%.3f", a / b}')
    printf '%10d  %-9s  %14s  %16s  %13s\n' "$count" "$program" "$per_ns" "$per_b" "$ratio"
    echo "$count $program $per_ns $per_b" >>"$dat"
  done
  cd - >/dev/null
done
