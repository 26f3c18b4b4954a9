#!/usr/bin/env bash
# The Windows check: builds the programs and the unit tests with MinGW-w64
# (the check-windows workflow) and runs the unit tests under Wine, runs the
# build machine's process tests against the .exe programs under Wine,
# compares the programs' bytes with the build machine's own, checks what a
# console shows, and builds and tests the ZIP and the installer. Wine runs
# headless, in a prefix under the build tree, with its server kept running
# for the whole check and stopped at its end.
#
# usage: tests/windows/check.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
started=$SECONDS

native=build/check-release
target=build/check-windows
echo "+ build $native"
cmake --preset check-release > /dev/null
cmake --build --preset check-release

echo "== windows: build"
# The configure step makes the prefix, once.
cmake --preset check-windows
cmake --build --preset check-windows

export WINEPREFIX=$PWD/$target/wine WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
# A program then starts in tens of milliseconds instead of about a second.
# A server left from an earlier check of this prefix goes first.
wineserver -k 2>/dev/null || true
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
# Wine's own services start with the first program and live as long as the
# server; started here, with no test's pipes to inherit, they hold none open.
wine wineboot < /dev/null > /dev/null 2>&1

passed=true
echo "== windows: unit tests under Wine"
ctest --preset check-windows || passed=false

echo "== windows: process tests against $target/bin under Wine"
image_base=$(x86_64-w64-mingw32-objdump -p "$target/bin/morvu_9.exe" | awk '$1 == "ImageBase" { print $2 }')
# Wine reads a command line in the locale's character set; the tests' file
# names outside ASCII are UTF-8.
LC_ALL=C.UTF-8 MORVU_TEST_TARGET=windows MORVU_TEST_BIN_DIR=$PWD/$target/bin MORVU_TEST_EMULATOR=wine \
  MORVU_TEST_ADDR2LINE=x86_64-w64-mingw32-addr2line MORVU_TEST_IMAGE_BASE=$image_base \
  ctest --test-dir "$native" -L '^process$' --output-on-failure -j 6 || passed=false

echo "== windows: the same bytes as $native"
MORVU_COMPARE_TARGET=windows MORVU_COMPARE_ADDR2LINE=x86_64-w64-mingw32-addr2line \
  MORVU_COMPARE_IMAGE_BASE=$image_base \
  tests/cross/compare.sh "$native/bin" "$target/bin" wine || passed=false

echo "== windows: the console"
tests/windows/console.sh "$target/bin" examples || passed=false
tests/windows/code_pages.sh "$target/bin" || passed=false

echo "== windows: the ZIP and the installer"
mapfile -t programs < <(awk '!/^#/ && NF { print $1 }' "$target/morvu_programs.txt")
tests/windows/package.sh "$target" "${programs[@]}" || passed=false

echo "== windows: $((SECONDS - started)) s"
if ! $passed; then
  echo "Windows check failed" >&2
  exit 1
fi
echo "Windows check passed"
