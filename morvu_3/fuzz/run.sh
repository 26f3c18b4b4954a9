#!/usr/bin/env bash
# Runs the loader fuzzer for a bounded time from the committed seeds.
# usage: run.sh FUZZER SECONDS [ARTIFACT_DIR]
# New inputs go to a scratch directory, so the committed corpus never changes;
# a crashing input is kept in ARTIFACT_DIR (default: the current directory).
set -euo pipefail
fuzzer=$1
seconds=$2
artifacts=${3:-.}
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$artifacts"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$scratch" "$seeds"
