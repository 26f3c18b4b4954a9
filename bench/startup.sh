#!/usr/bin/env bash
# Start-up cost: each program started STARTS times (stdin at its end, stdout a
# file) against a static C program that writes the same bytes with one write.
#
#   bench/startup.sh BUILD_DIR [STARTS]   (default 300)
set -euo pipefail
source "$(dirname "$0")/arguments.sh"
read_arguments starts 300 "$@"
cp "$(dirname "$0")/../examples/morvu_3_inp.txt" "$work/"
cd "$work"

# Nanoseconds for STARTS runs of the command.
loop() {
  local start end i
  start=$(date +%s%N)
  for ((i = 0; i < starts; i++)); do "$@" </dev/null >"$work/out"; done
  end=$(date +%s%N)
  echo $((end - start))
}

printf '%-9s  %12s  %12s  %8s\n' program "us per start" "C yardstick" ratio
mapfile -t programs < <(awk '!/^#/ { print $1 }' "$build/morvu_programs.txt")
for program in "${programs[@]}"; do
  "$bin/$program" </dev/null >"$work/expected"
  text=$(cat "$work/expected"; echo x)
  text=${text%x}
  best_a=0 best_b=0
  # Alternate five rounds and keep each side's fastest, the least disturbed.
  for round in 1 2 3 4 5; do
    a=$(loop "$bin/$program")
    b=$(loop "$bin/static_write" "$text")
    ((best_a == 0 || a < best_a)) && best_a=$a
    ((best_b == 0 || b < best_b)) && best_b=$b
  done
  awk -v p="$program" -v a="$best_a" -v b="$best_b" -v n="$starts" \
    'BEGIN {printf "%-9s  %12.1f  %12.1f  %8.3f\n", p, a / n / 1000, b / n / 1000, a / b}'
done
