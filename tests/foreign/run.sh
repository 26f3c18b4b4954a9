#!/usr/bin/env bash
# The check of the programs on foreign targets, those of targets.txt beside
# this file: for each target named (or all), builds the programs and the unit
# tests with its toolchain and runs the unit tests under its emulator, runs
# the build machine's process tests against its programs, compares their
# bytes with the build machine's own, and then takes the steps of its kind
# alone (for Windows: the console, the packages, the home left untouched; for
# the web: the page).
#
# usage: tests/foreign/run.sh TARGET...|all
#        tests/foreign/run.sh --packages TARGET...|all
# --packages prints the Debian packages the targets need, one a line.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tests/foreign
# shellcheck source=../home.sh
source tests/home.sh

# The columns of targets.txt, in its order.
mapfile -t known < <(awk '!/^#/ && NF { print $1 }' "$here/targets.txt")
field() { # field TARGET COLUMN
  awk -v name="$1" -v column="$2" '
    /^# name / { for (i = 2; i <= NF; ++i) if ($i == column) at = i - 1 }
    !/^#/ && $1 == name { print $at }' "$here/targets.txt"
}

# --- The kinds of target ---
# A kind K has packages_K TARGET (what Debian installs for it) and steps_K
# TARGET (its check, run from the top of the tree); a target of a new kind
# joins with its row in targets.txt and these two functions.

packages_qemu() {
  echo "g++-$(field "$1" triple)"
  echo qemu-user
  # GoogleTest's sources, built for the target.
  echo googletest
}

steps_qemu() {
  local name=$1 passed=true
  local build=build/cross-$name
  echo "== $name: build"
  cmake --preset "cross-$name" && cmake --build --preset "cross-$name" || return 1
  echo "== $name: unit tests under $(field "$name" emulator)"
  ctest --preset "cross-$name" || passed=false
  MORVU_TEST_EMULATOR=$(field "$name" emulator)
  MORVU_TEST_ADDR2LINE=$(field "$name" triple)-addr2line
  export MORVU_TEST_BIN_DIR=$PWD/$build/bin MORVU_TEST_EMULATOR MORVU_TEST_ADDR2LINE
  shared_steps 8 || passed=false
  $passed
}

packages_wine() {
  echo g++-mingw-w64-x86-64
  echo wine64
  echo wine
  # The installer.
  echo nsis
  # The console check's terminal.
  echo tmux
  # The package check reads the installer's shortcuts with lnkinfo.
  echo liblnk-utils
}

steps_wine() {
  local name=$1 passed=true
  local build=build/check-windows
  # The check may write nothing into the home directory: it runs with a home
  # of its own, which must stay empty.
  local home=$PWD/$build-home
  own_home "$home"
  echo "== $name: build"
  # The configure step makes the prefix, once.
  cmake --preset check-windows && cmake --build --preset check-windows || return 1
  export WINEPREFIX=$PWD/$build/wine
  # shellcheck source=wine.sh
  source "$here/wine.sh"
  # A program then starts in tens of milliseconds instead of about a second.
  # A server left from an earlier check of this prefix goes first.
  wineserver -k 2>/dev/null || true
  wineserver -p
  trap 'wineserver -k 2>/dev/null || true' EXIT
  # Wine's own services start with the first program and live as long as the
  # server; started here, with no test's pipes to inherit, they hold none open.
  wine wineboot < /dev/null > /dev/null 2>&1

  echo "== $name: unit tests under Wine"
  ctest --preset check-windows || passed=false

  local triple
  triple=$(field "$name" triple)
  MORVU_TEST_EMULATOR=$(field "$name" emulator)
  MORVU_TEST_IMAGE_BASE=$("$triple-objdump" -p "$build/bin/morvu_9.exe" |
                          awk '$1 == "ImageBase" { print $2 }')
  export MORVU_TEST_TARGET=windows MORVU_TEST_BIN_DIR=$PWD/$build/bin MORVU_TEST_EMULATOR
  export MORVU_TEST_ADDR2LINE=$triple-addr2line MORVU_TEST_IMAGE_BASE
  # Now and then Wine fails to start a process, which then ends at once with
  # no output; a test that fails again when run once more is a real failure.
  shared_steps 6 --repeat until-pass:2 || passed=false

  echo "== $name: the console"
  tests/windows/console.sh "$build/bin" examples || passed=false
  tests/windows/code_pages.sh "$build/bin" || passed=false

  echo "== $name: the ZIP and the installer"
  local programs
  mapfile -t programs < <(awk '!/^#/ && NF { print $1 }' "$build/morvu_programs.txt")
  tests/windows/package.sh "$build" "${programs[@]}" || passed=false

  wineserver -k 2>/dev/null || true
  trap - EXIT
  echo "== $name: the home directory as it was"
  home_left_empty "$home" "the check" || passed=false
  $passed
}

packages_node() {
  echo emscripten
  echo nodejs
  # The page's check: headless Chromium driven by Selenium.
  echo chromium
  echo chromium-driver
  echo python3-selenium
}

steps_node() {
  local name=$1 passed=true
  local build=build/check-web
  # As the Windows check: a home of its own, which must stay empty.
  local home=$PWD/$build-home
  own_home "$home"
  echo "== $name: build"
  cmake --preset check-web > /dev/null && cmake --build --preset check-web || return 1
  echo "== $name: unit tests under Node.js"
  ctest --preset check-web || passed=false
  # Node.js 20 fetches a module's .wasm by URL unless told not to; from a
  # path it must read the file.
  MORVU_TEST_EMULATOR="$(field "$name" emulator) --no-experimental-fetch"
  export MORVU_TEST_TARGET=web MORVU_TEST_BIN_DIR=$PWD/$build/bin MORVU_TEST_EMULATOR
  export MORVU_TEST_ADDR2LINE=$PWD/tests/web/resolve.py
  shared_steps 8 || passed=false
  echo "== $name: the same bytes from the plain modules, on an engine without SIMD"
  MORVU_TEST_EMULATOR+=" -r $PWD/tests/web/without_simd.js" MORVU_TEST_WEB_PLAIN=1 \
    "$here/compare.sh" "$native/bin" || passed=false
  echo "== $name: the page in headless Chromium"
  # -B: it imports the output checker from the source tree, which gets no bytecode.
  /usr/bin/python3 -B tests/web/page_test.py "$build/site" "$native/morvu_programs.txt" ||
    passed=false
  echo "== $name: the lab in headless Chromium"
  if [[ -f $build/lab-site/lab/index.html ]]; then
    /usr/bin/python3 -B tests/web/lab_test.py "$build/lab-site" || passed=false
  else
    echo "no $build/lab-site: the lab's compiler is not installed (npm ci --prefix web/lab)"
    passed=false
  fi
  echo "== $name: the home directory as it was"
  home_left_empty "$home" "the check" || passed=false
  $passed
}

# The steps every kind shares, for the programs MORVU_TEST_BIN_DIR holds as
# MORVU_TEST_EMULATOR and the others name them: the process tests of the
# build machine (JOBS at once, with ctest's further CTEST_ARGS) and the byte
# comparison.
shared_steps() { # shared_steps JOBS [CTEST_ARGS...]
  local jobs=$1 passed=true
  shift
  echo "== $name: process tests against $MORVU_TEST_BIN_DIR under $MORVU_TEST_EMULATOR"
  ctest --test-dir "$native" -L '^process$' --output-on-failure -j "$jobs" "$@" || passed=false
  echo "== $name: the same bytes as $native"
  "$here/compare.sh" "$native/bin" || passed=false
  $passed
}

# --- The command line ---

usage() {
  echo "usage: $0 [--packages] TARGET...|all, the targets being: ${known[*]}" >&2
  exit 2
}
packages=false
if [[ ${1:-} == --packages ]]; then
  packages=true
  shift
fi
(($# > 0)) || usage
targets=()
for name in "$@"; do
  if [[ $name == all ]]; then
    targets+=("${known[@]}")
  elif [[ " ${known[*]} " == *" $name "* ]]; then
    targets+=("$name")
  else
    echo "unknown target $name" >&2
    usage
  fi
done

if $packages; then
  for name in "${targets[@]}"; do "packages_$(field "$name" kind)" "$name"; done | awk '!seen[$0]++'
  exit 0
fi

# The build machine's programs and process tests are the yardstick; after the
# check-release workflow this only confirms they are up to date.
native=build/check-release
echo "+ build $native"
cmake --preset check-release > /dev/null
cmake --build --preset check-release

failed=()
for name in "${targets[@]}"; do
  started=$SECONDS
  # Each target in a shell of its own: what one exports stays with it.
  ("steps_$(field "$name" kind)" "$name") || failed+=("$name")
  echo "== $name: $((SECONDS - started)) s"
done

if ((${#failed[@]} > 0)); then
  echo "foreign targets check failed on: ${failed[*]}" >&2
  exit 1
fi
echo "foreign targets check passed on: ${targets[*]}"
