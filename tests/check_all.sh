#!/usr/bin/env bash
# The whole test command, the one entry that CI and the README's Quick start
# name: a release build with every amd64 test, the g++ and clang++ builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (fuzzing and
# clang-tidy included), then the programs built for every foreign target:
# the other architectures under qemu-user and Windows under Wine. It stops at
# the first step that fails.
#
# usage: tests/check_all.sh
set -euo pipefail
cd "$(dirname "$0")/.."

steps=(
  "cmake --workflow --preset check-release"
  "cmake --workflow --preset check-gcc"
  "cmake --workflow --preset check-clang"
  "tests/foreign/run.sh all"
)
started=$SECONDS
for step in "${steps[@]}"; do
  step_started=$SECONDS
  echo "+ $step"
  $step
  echo "== $step: $((SECONDS - step_started)) s"
done
echo "== every check passed in $((SECONDS - started)) s"
