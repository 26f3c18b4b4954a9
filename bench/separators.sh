#!/usr/bin/env bash
# morvu_3 on 1 GiB of separators followed by one number, against a plain read
# of the same file in 256 KiB reads (bench/machine_floor.cpp with no numbers
# to link and the two bytes of output to write): what skipping separators
# costs beyond reading them. Once with blanks, once with NULs, which are
# separators too. The two programs alternate for RUNS rounds (default 5);
# the figures are medians. The two files of MIB each are written into the
# build tree, not /tmp, which is often a small memory file system, and
# removed at the end.
#
#   bench/separators.sh BUILD_DIR [MIB]   (default 1024)
set -euo pipefail
source "$(dirname "$0")/arguments.sh"
read_arguments mib 1024 "$@"
runs=${RUNS:-5}

# Wall nanoseconds of one run of the command in DIR, appended to FILE.
time_one() {
  local dir=$1 file=$2 start end
  shift 2
  start=$(date +%s%N)
  (cd "$dir" && "$@" </dev/null >"$dir/out")
  end=$(date +%s%N)
  echo $((end - start)) >>"$file"
}

median() { sort -n "$1" | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

printf '%-7s  %10s  %12s  %12s  %8s\n' fill MiB "morvu_3 s" "read loop s" ratio
for fill in blank nul; do
  dir=$work/$fill
  mkdir "$dir"
  if [[ $fill == blank ]]; then
    head -c $((mib * 1024 * 1024)) /dev/zero | tr '\0' ' ' >"$dir/morvu_3_inp.txt"
  else
    head -c $((mib * 1024 * 1024)) /dev/zero >"$dir/morvu_3_inp.txt"
  fi
  printf '7' >>"$dir/morvu_3_inp.txt"
  (cd "$dir" && "$bin/morvu_3" </dev/null >"$dir/out")
  [[ $(cat "$dir/out") == "7 " ]] || { echo "morvu_3: wrong output for $fill" >&2; exit 1; }
  for ((r = 0; r < runs; r++)); do
    time_one "$dir" "$dir/morvu_3.ns" "$bin/morvu_3"
    time_one "$dir" "$dir/read.ns" "$bin/machine_floor" 0 2
  done
  awk -v f="$fill" -v m="$mib" -v a="$(median "$dir/morvu_3.ns")" -v b="$(median "$dir/read.ns")" \
    'BEGIN {printf "%-7s  %10d  %12.3f  %12.3f  %8.3f\n", f, m, a / 1e9, b / 1e9, a / b}'
  rm "$dir/morvu_3_inp.txt"
done
