#!/usr/bin/env bash
# The cross-architecture check: for each architecture named (or all), builds
# the programs and the unit tests with Debian's cross compiler, runs the unit
# tests under qemu-user, runs the build machine's process tests against the
# cross-built programs under qemu-user, and compares the programs' bytes with
# the build machine's own.
#
# usage: tests/cross/check.sh ARCHITECTURE...|all
set -euo pipefail
cd "$(dirname "$0")/../.."

# Every architecture the check knows, in the order "all" takes them. Each has
# the configure, build, test and workflow presets cross-ARCHITECTURE, whose
# toolchain file names the emulator.
known=(s390x aarch64 i686 armhf armel ppc64el mips64el mipsel riscv64)

usage() {
  echo "usage: $0 ARCHITECTURE...|all, the architectures being: ${known[*]}" >&2
  exit 2
}
(($# > 0)) || usage
architectures=()
for arch in "$@"; do
  if [[ $arch == all ]]; then
    architectures+=("${known[@]}")
  elif [[ " ${known[*]} " == *" $arch "* ]]; then
    architectures+=("$arch")
  else
    echo "unknown architecture $arch" >&2
    usage
  fi
done

# The qemu-user program of a configured cross build tree, as its toolchain
# file sets it.
emulator_of() {
  local toolchain emulator
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$1/CMakeCache.txt")
  emulator=$(sed -n 's/^set(MORVU_QEMU \([^ )]*\))$/\1/p' "$toolchain")
  if [[ -z $emulator ]]; then
    echo "$1: its toolchain file ${toolchain:-(none)} names no MORVU_QEMU" >&2
    return 1
  fi
  echo "$emulator"
}

# The build machine's programs and process tests are the yardstick; after the
# check-release workflow this only confirms they are up to date.
native=build/check-release
echo "+ build $native"
cmake --preset check-release > /dev/null
cmake --build --preset check-release

failed=()
for arch in "${architectures[@]}"; do
  target=build/cross-$arch
  started=$SECONDS
  passed=true
  echo "== $arch: build"
  if cmake --preset "cross-$arch" && cmake --build --preset "cross-$arch" &&
    emulator=$(emulator_of "$target"); then
    echo "== $arch: unit tests under $emulator"
    ctest --preset "cross-$arch" || passed=false
    echo "== $arch: process tests against $target/bin under $emulator"
    MORVU_TEST_BIN_DIR=$PWD/$target/bin MORVU_TEST_EMULATOR=$emulator \
      ctest --test-dir "$native" -L '^process$' --output-on-failure -j 8 || passed=false
    echo "== $arch: the same bytes as $native"
    tests/cross/compare.sh "$native/bin" "$target/bin" "$emulator" || passed=false
  else
    passed=false
  fi
  $passed || failed+=("$arch")
  echo "== $arch: $((SECONDS - started)) s"
done

if ((${#failed[@]} > 0)); then
  echo "cross-architecture check failed on: ${failed[*]}" >&2
  exit 1
fi
echo "cross-architecture check passed on: ${architectures[*]}"
