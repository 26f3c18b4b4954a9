#!/usr/bin/env bash
# The whole test command, the one entry that CI and the README's Quick start
# name: a release build with every amd64 test, the g++ and clang++ builds
# with AddressSanitizer and UndefinedBehaviorSanitizer (fuzzing and
# clang-tidy included), then the programs built for every foreign target:
# the other architectures under qemu-user, Windows under Wine and the web
# under Node.js and Chromium. It stops at the first step that fails.
#
# No step may write outside the build trees: each runs with a home of its
# own, build/check-home, which must still be empty after it, and must leave
# the source tree's status (ignored files included, the build trees aside)
# as it found it.
#
# usage: tests/check_all.sh
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=home.sh
source tests/home.sh

# Git reads its configuration from the user's home, which the steps do not get.
git_home=$HOME git_config_home=${XDG_CONFIG_HOME:-}
source_status() {
  HOME=$git_home XDG_CONFIG_HOME=$git_config_home \
    git status --porcelain --ignored=matching --untracked-files=all 2>/dev/null |
    grep -v '^!! build' || true
}

steps=(
  "cmake --workflow --preset check-release"
  "cmake --workflow --preset check-gcc"
  "cmake --workflow --preset check-clang"
  "tests/foreign/run.sh all"
)
home=$PWD/build/check-home
own_home "$home"
before=$(source_status)
started=$SECONDS
for step in "${steps[@]}"; do
  step_started=$SECONDS
  echo "+ $step"
  $step
  home_left_empty "$home" "$step"
  if [[ $(source_status) != "$before" ]]; then
    echo "FAIL: $step changed the source tree:" >&2
    diff <(echo "$before") <(source_status) >&2 || true
    exit 1
  fi
  echo "== $step: $((SECONDS - step_started)) s"
done
echo "== every check passed in $((SECONDS - started)) s"
