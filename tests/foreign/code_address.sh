#!/usr/bin/env bash
# Where a failure report's address comes from in builds that link the programs
# dynamically for mips64el, whose linker places the code of an executable that
# is not position-independent at 0x120000000, above what the report's eight
# hexadecimal digits hold. Each configuration is refused at configure time, or
# its morvu_9, run under qemu-user on a full disk, reports an address of eight
# digits that addr2line resolves to a source line.
# usage: tests/foreign/code_address.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
triple=mips64el-linux-gnuabi64
toolchain=$source_dir/cmake/toolchains/linux-gnu.cmake
for tool in "$triple-g++" "$triple-addr2line" qemu-mips64el; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# name | outcome | cache settings beyond MORVU_STATIC=OFF. -no-pie among the
# libraries comes after the project's -pie on the link line and wins there;
# among the linker flags it comes before and loses.
cases=(
  "position-independent|runs|"
  "-no-pie before -pie|runs|-DCMAKE_EXE_LINKER_FLAGS=-no-pie"
  "-no-pie at the end|refused|-DCMAKE_CXX_STANDARD_LIBRARIES=-no-pie"
  "-no-pie with the code placed low|runs|-DCMAKE_CXX_STANDARD_LIBRARIES=-no-pie -DCMAKE_EXE_LINKER_FLAGS=-Wl,-Ttext-segment=0x10000000"
)
i=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name outcome settings <<<"$entry"
  build=$work/$((i++))
  read -ra args <<<"$settings"
  status=0
  cmake -S "$source_dir" -B "$build" -G Ninja "-DCMAKE_TOOLCHAIN_FILE=$toolchain" -DMORVU_TARGET=mips64el \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVU_STATIC=OFF "${args[@]}" >"$build.log" 2>&1 ||
    status=$?
  if [[ $outcome == refused ]]; then
    ((status != 0)) || fail "$name: configured"
    grep -q 'above 4 GiB' "$build.log" || fail "$name: refused for another reason: $(cat "$build.log")"
    continue
  fi
  ((status == 0)) || fail "$name: refused: $(cat "$build.log")"
  cmake --build "$build" --target morvu_9 >>"$build.log" 2>&1 || fail "$name: $(cat "$build.log")"
  program=$build/bin/morvu_9
  status=0
  report=$(qemu-mips64el -L "/usr/$triple" "$program" </dev/null 2>&1 >/dev/full) || status=$?
  ((status == 1)) || fail "$name: morvu_9 on a full disk exited with $status: $report"
  [[ $report =~ \ at\ ([0-9A-F]+)\. ]] || fail "$name: no address in the report: $report"
  address=${BASH_REMATCH[1]}
  ((${#address} == 8)) || fail "$name: the report's address $address is not eight digits"
  # The address is that just after the failed call: the call is a byte before.
  where=$("$triple-addr2line" -f -i -e "$program" "$(printf 0x%X $((0x$address - 1)))")
  [[ $where != *'??'* && $where =~ \.cpp:[0-9]+ ]] ||
    fail "$name: addr2line cannot resolve $address: $where"
  echo "$name: $address, $(tail -1 <<<"$where")"
done
