#!/usr/bin/env bash
# The web check: builds the programs, the unit tests and the site with
# emscripten (preset check-web), runs the unit tests under Node.js, runs the
# build machine's process tests against the programs as Node.js runs them,
# compares their bytes with the build machine's own, and drives the page in
# headless Chromium.
#
# usage: tests/web/check.sh [NATIVE_BUILD_TREE]   (build/check-release by default)
set -euo pipefail
cd "$(dirname "$0")/../.."

native=${1:-build/check-release}
target=build/check-web
node=(node --no-experimental-fetch)
started=$SECONDS
failed=()

step() {
  echo "== web: $1"
}

if [[ ! -f $native/CMakeCache.txt ]]; then
  echo "$native: no build tree (configure and build the check-release preset first)" >&2
  exit 2
fi
step "build"
cmake --preset check-web > /dev/null
cmake --build --preset check-web

step "unit tests under ${node[*]}"
ctest --preset check-web || failed+=("unit tests")

step "process tests against $target/bin under ${node[*]}"
MORVU_TEST_TARGET=web MORVU_TEST_BIN_DIR=$PWD/$target/bin MORVU_TEST_EMULATOR="${node[*]}" \
  MORVU_TEST_ADDR2LINE=$PWD/tests/web/resolve.py \
  ctest --test-dir "$native" -L '^process$' --output-on-failure -j 8 || failed+=("process tests")

step "the same bytes as $native"
MORVU_COMPARE_TARGET=web MORVU_COMPARE_ADDR2LINE=$PWD/tests/web/resolve.py \
  tests/cross/compare.sh "$native/bin" "$target/bin" "${node[@]}" || failed+=("byte comparison")

step "the page in headless Chromium"
/usr/bin/python3 tests/web/page_test.py "$target/site" "$native/morvu_programs.txt" ||
  failed+=("page test")

echo "== web: $((SECONDS - started)) s"
if ((${#failed[@]} > 0)); then
  echo "web check failed: ${failed[*]}" >&2
  exit 1
fi
echo "web check passed"
