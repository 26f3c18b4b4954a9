#!/usr/bin/env bash
# Instructions per number of morvu_3 and of its three parts, counted by
# callgrind on COUNT generated numbers (gen_numbers): once as the program
# runs on this machine, then with the loader held to each chunk way the
# machine has (bench/morvu_3_way.cpp), so the SSE2 way is counted on a
# processor with AVX2 too.
#
#   bench/instructions.sh BUILD_DIR [COUNT]   (default 1000000)
set -euo pipefail
source "$(dirname "$0")/arguments.sh"
read_arguments count 1000000 "$@"
"$bin/gen_numbers" "$count" >"$work/morvu_3_inp.txt"

# Total and per-part instructions per number of one callgrind run; a way the
# machine lacks (status 2) is named as such.
count_one() {
  local name=$1 status=0
  shift
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/$name.cg" "$@" \
    </dev/null >"$work/$name.out" 2>"$work/$name.log") || status=$?
  if ((status == 2)); then
    echo "$name: not on this machine"
    return
  fi
  ((status == 0)) || { cat "$work/$name.log" >&2; exit 1; }
  cmp -s "$work/morvu_3.out" "$work/$name.out" || { echo "$name: other bytes" >&2; exit 1; }
  callgrind_annotate --inclusive=yes "$work/$name.cg" |
    awk -v name="$name" -v n="$count" '
      function add(part) { gsub(",", "", $1); if (!(part in seen)) { v[part] = $1; seen[part] = 1 } }
      /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
      /LoadFromFile\(/ { add("load") }
      /InsertAbsAfterNegatives\(/ { add("insert") }
      /PrintValues\(/ { add("print") }
      END { printf "%-16s %8.1f %8.1f %8.1f %8.1f\n", name, total / n, v["load"] / n,
                   v["insert"] / n, v["print"] / n }'
}

printf '%-16s %8s %8s %8s %8s\n' "run" total loader insert printer
count_one morvu_3 "$bin/morvu_3"
for way in avx2 sse2; do
  count_one "way $way" "$bin/morvu_3_way" "$way"
done
