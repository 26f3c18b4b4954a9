#!/usr/bin/env bash
# Whole-process time and peak memory of morvu_3 against its yardsticks, on
# generated inputs of 1 to 10 digit numbers, about half negative:
#   machine   the machine's floor (bench/machine_floor.cpp): the reads, the
#             nodes, one walk and the writes, with no parsing or formatting
#   list      the floor of a list design (bench/floor_list.cpp)
#   iostream  the program a C++ user writes instead (bench/iostream_list.cpp)
#   null      morvu_3 again, with standard output on /dev/null
#   baseline  another build's morvu_3, when BASELINE names it (to pair a
#             change with what it replaces in the same run)
#
#   bench/morvu_3_scaling.sh BUILD_DIR [COUNTS...]   (default 1M 10M 20M 50M)
#
# Standard output is a regular file (but for null), standard input /dev/null.
# Every round runs every program on every input size in turn, so a drift of
# the machine's speed touches all figures alike; each figure is the median of
# RUNS rounds (default 5). Prints one row per input size and program, then
# the ratios the goals are stated in, and writes the rows to
# BUILD_DIR/morvu_3_scaling.dat for bench/plot_scaling.gp.
set -euo pipefail
build=$(cd "${1:?usage: morvu_3_scaling.sh BUILD_DIR [COUNTS...]}" && pwd)
shift
counts=("$@")
((${#counts[@]} > 0)) || counts=(1000000 10000000 20000000 50000000)
runs=${RUNS:-5}
bin=$build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

order=(morvu_3 machine list iostream null)
baseline=${BASELINE:+$(realpath "$BASELINE")}
[[ -z $baseline ]] || order+=(baseline)

# One run of PROGRAM in DIR: appends wall, user and system nanoseconds and
# peak kilobytes of the whole process to DIR/PROGRAM.{ns,user,sys,kb}.
measure() {
  local dir=$1 program=$2 out=$1/out start end
  local -a command
  case $program in
    morvu_3) command=("$bin/morvu_3") ;;
    machine) command=("$bin/machine_floor" "$(cat "$dir/count")" "$(cat "$dir/bytes")") ;;
    list) command=("$bin/floor_list") ;;
    iostream) command=("$bin/iostream_list") ;;
    null) command=("$bin/morvu_3") out=/dev/null ;;
    baseline) command=("$baseline") ;;
  esac
  # A fresh file each time: truncating the last run's output, still being
  # written back, would be charged to whichever program comes next.
  rm -f "$dir/out"
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f '%U %S %M' -o "$dir/time" "${command[@]}" </dev/null >"$out")
  end=$(date +%s%N)
  echo $((end - start)) >>"$dir/$program.ns"
  read -r user sys kb <"$dir/time"
  awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.0f\n%.0f\n", u * 1e9, s * 1e9}' |
    { read -r u; read -r s; echo "$u" >>"$dir/$program.user"; echo "$s" >>"$dir/$program.sys"; }
  echo "$kb" >>"$dir/$program.kb"
}

median() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# The inputs, and morvu_3's output size for the machine's floor. The list
# floor and the iostream program must write exactly what morvu_3 writes.
for count in "${counts[@]}"; do
  dir=$work/$count
  mkdir "$dir"
  "$bin/gen_numbers" "$count" >"$dir/morvu_3_inp.txt"
  echo "$count" >"$dir/count"
  (cd "$dir" && "$bin/morvu_3" </dev/null >"$dir/expected")
  stat -c %s "$dir/expected" >"$dir/bytes"
  for program in floor_list iostream_list; do
    (cd "$dir" && "$bin/$program" </dev/null >"$dir/out")
    cmp -s "$dir/out" "$dir/expected" || { echo "$program: output differs from morvu_3's" >&2; exit 1; }
  done
  rm "$dir/expected"
done

for ((r = 0; r < runs; r++)); do
  for count in "${counts[@]}"; do
    for program in "${order[@]}"; do measure "$work/$count" "$program"; done
  done
done

dat=$build/morvu_3_scaling.dat
echo "# count program ns_per_number bytes_per_number" >"$dat"
printf '%10s  %-8s  %9s  %9s  %9s  %9s  %9s  %9s\n' numbers program "ns/num" "user" "sys" \
  "peak B" "/machine" "/list"
printf '%10s  %-8s  %9s  %9s  %9s  %9s  %9s  %9s\n' "" "" "wall" "ns/num" "ns/num" "per num" \
  "floor" "floor"
for count in "${counts[@]}"; do
  dir=$work/$count
  machine_ns=$(median "$dir/machine.ns")
  list_ns=$(median "$dir/list.ns")
  for program in "${order[@]}"; do
    ns=$(median "$dir/$program.ns")
    user=$(median "$dir/$program.user")
    sys=$(median "$dir/$program.sys")
    kb=$(median "$dir/$program.kb")
    awk -v c="$count" -v p="$program" -v t="$ns" -v u="$user" -v s="$sys" -v k="$kb" \
      -v m="$machine_ns" -v l="$list_ns" 'BEGIN {
      printf "%10d  %-8s  %9.1f  %9.1f  %9.1f  %9.1f  %9.3f  %9.3f\n",
             c, p, t / c, u / c, s / c, k * 1024 / c, t / m, t / l
    }'
    awk -v c="$count" -v p="$program" -v t="$ns" -v k="$kb" \
      'BEGIN {printf "%d %s %.2f %.2f\n", c, p, t / c, k * 1024 / c}' >>"$dat"
  done
done

# The goals' figures, from the medians above.
ns_of() { median "$work/$1/$2.ns"; }
echo
for count in "${counts[@]}"; do
  awk -v c="$count" -v a="$(ns_of "$count" morvu_3)" -v m="$(ns_of "$count" machine)" \
    -v n="$(ns_of "$count" null)" -v i="$(ns_of "$count" iostream)" 'BEGIN {
    printf "%10d numbers: morvu_3 / machine floor %.3f, stdout /dev/null / file %.3f, iostream / morvu_3 %.2f\n",
           c, a / m, n / a, i / a
  }'
  [[ -z $baseline ]] || awk -v c="$count" -v a="$(ns_of "$count" morvu_3)" \
    -v b="$(ns_of "$count" baseline)" -v m="$(ns_of "$count" machine)" \
    'BEGIN {printf "%10d numbers: baseline / machine floor %.3f, morvu_3 / baseline %.3f\n", c, b / m, a / b}'
done
first=${counts[0]} last=${counts[${#counts[@]} - 1]}
awk -v f="$first" -v l="$last" -v a="$(ns_of "$first" morvu_3)" -v b="$(ns_of "$last" morvu_3)" \
  'BEGIN {printf "morvu_3 ns per number at %d / at %d numbers: %.3f\n", l, f, (b / l) / (a / f)}'
