#!/usr/bin/env bash
# The cross-architecture check: for each architecture named (s390x, aarch64,
# i686, armhf, or all), builds the programs and the unit tests with Debian's
# cross compiler, runs the unit tests under qemu-user, runs the build
# machine's process tests against the cross-built programs under qemu-user,
# and compares the programs' bytes with the build machine's own.
#
# usage: tests/cross/check.sh ARCHITECTURE...
set -euo pipefail
cd "$(dirname "$0")/../.."

if (($# == 0)); then
  echo "usage: $0 s390x|aarch64|i686|armhf|all..." >&2
  exit 2
fi
architectures=()
for arch in "$@"; do
  if [[ $arch == all ]]; then
    architectures+=(s390x aarch64 i686 armhf)
  else
    architectures+=("$arch")
  fi
done

emulator_of() {
  case $1 in
    s390x) echo qemu-s390x ;;
    aarch64) echo qemu-aarch64 ;;
    i686) echo qemu-i386 ;;
    armhf) echo qemu-arm ;;
    *)
      echo "unknown architecture $1 (s390x, aarch64, i686, armhf)" >&2
      exit 2
      ;;
  esac
}

# The build machine's programs and process tests are the yardstick; after the
# check-release workflow this only confirms they are up to date.
native=build/check-release
echo "+ build $native"
cmake --preset check-release > /dev/null
cmake --build --preset check-release

failed=()
for arch in "${architectures[@]}"; do
  emulator=$(emulator_of "$arch")
  target=build/cross-$arch
  started=$SECONDS
  passed=true
  echo "== $arch: build"
  if cmake --preset "cross-$arch" && cmake --build --preset "cross-$arch"; then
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
