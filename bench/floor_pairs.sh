#!/usr/bin/env bash
# morvu_3 against the machine's floor (bench/machine_floor.cpp) on COUNT
# generated numbers, in paired rounds: each round runs every program once,
# in turn, pinned to one core (or not: CPU=any below), so a change in the machine's load touches
# each pair alike. Per run it takes the wall time and the task-clock (the
# processor time, from perf stat); per program it prints the medians over
# the rounds and the median of each round's ratio to the floor. Standard
# output is a regular file, standard input /dev/null.
#   morvu_3   the program as its choice takes its ways
#   sse2      morvu_3 with its loader held to the SSE2 way (morvu_3_way)
#   null      morvu_3 with standard output on /dev/null; its ratio is to
#             morvu_3's run of the same round
#   baseline  another build's morvu_3, when BASELINE names it
#
#   bench/floor_pairs.sh BUILD_DIR [COUNT]   (default 10000000)
# RUNS rounds (default 11), on core CPU (default: the last one), or unpinned
# with CPU=any, as a whole process runs (how docs/performance.md takes the
# ratio to the floor).
set -euo pipefail
source "$(dirname "$0")/arguments.sh"
read_arguments count 10000000 "$@"
runs=${RUNS:-11}
cpu=${CPU:-$(($(nproc) - 1))}
baseline=${BASELINE:+$(realpath "$BASELINE")}
pin=(taskset -c "$cpu")
where="on core $cpu"
[[ $cpu != any ]] || { pin=(); where=unpinned; }

"$bin/gen_numbers" "$count" >"$work/morvu_3_inp.txt"
(cd "$work" && "$bin/morvu_3" </dev/null >"$work/expected")
bytes=$(stat -c %s "$work/expected")
order=(morvu_3 machine null)
"$bin/morvu_3_way" sse2 </dev/null >/dev/null 2>&1 || [[ $? == 2 ]] || order+=(sse2)
[[ -z $baseline ]] || order+=(baseline)

# One run: appends wall and task-clock nanoseconds to WORK/PROGRAM.{wall,task}.
measure() {
  local program=$1 out=$work/out start end
  local -a command
  case $program in
    morvu_3) command=("$bin/morvu_3") ;;
    machine) command=("$bin/machine_floor" "$count" "$bytes") ;;
    null) command=("$bin/morvu_3") out=/dev/null ;;
    sse2) command=("$bin/morvu_3_way" sse2) ;;
    baseline) command=("$baseline") ;;
  esac
  rm -f "$work/out"
  start=$(date +%s%N)
  (cd "$work" && "${pin[@]}" perf stat -x, -e task-clock -o "$work/stat" \
    "${command[@]}" </dev/null >"$out")
  end=$(date +%s%N)
  echo $((end - start)) >>"$work/$program.wall"
  awk -F, '/task-clock/ {printf "%.0f\n", $1 * 1e6}' "$work/stat" >>"$work/$program.task"
  if [[ $program != machine && $out != /dev/null ]]; then
    cmp -s "$work/out" "$work/expected" || { echo "$program: other bytes" >&2; exit 1; }
  fi
}

median() { sort -g "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for ((r = 0; r < runs; r++)); do
  for program in "${order[@]}"; do measure "$program"; done
done

echo "$count numbers, $runs paired rounds $where, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-9s  %10s  %10s  %12s  %12s  %10s\n' program "wall ms" "task ms" "wall / floor" \
  "task / floor" "against"
for program in "${order[@]}"; do
  against=machine
  [[ $program != null ]] || against=morvu_3
  for kind in wall task; do
    paste "$work/$program.$kind" "$work/$against.$kind" | awk '{print $1 / $2}' >"$work/$program.$kind.ratio"
  done
  awk -v p="$program" -v w="$(median "$work/$program.wall")" -v t="$(median "$work/$program.task")" \
    -v rw="$(median "$work/$program.wall.ratio")" -v rt="$(median "$work/$program.task.ratio")" \
    -v a="$against" 'BEGIN {printf "%-9s  %10.1f  %10.1f  %12.3f  %12.3f  %10s\n",
                             p, w / 1e6, t / 1e6, rw, rt, a}'
done
