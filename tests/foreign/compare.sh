#!/usr/bin/env bash
# Runs the programs built for another machine, under its emulator, on the same
# inputs and kinds of standard stream as the build machine's own programs, and
# fails unless both write the same bytes and end with the same status. Failure
# reports may differ only in their address, which must name the same
# functions in each program's own debug information (tests/report_address.py,
# the one resolver of every harness).
#
# usage: compare.sh NATIVE_BIN_DIR
#
# The programs to compare are named as for the process tests (tests/process.h):
# MORVU_TEST_BIN_DIR holds them, MORVU_TEST_EMULATOR runs them and
# MORVU_TEST_ADDR2LINE reads them. MORVU_TEST_TARGET=windows: they are
# NAME.exe, run under Wine; a closed stream is a NULL handle from the launcher
# null_handles.exe beside them, and the report may differ where Windows says
# otherwise: the module's .exe, a vanished reader's error (232, which Wine
# gives as 233, for Linux's 1032), and the address, an offset from the image
# base (MORVU_TEST_IMAGE_BASE). Wine takes /dev/full for the null device, so
# output to it fails only at the end: there the address must resolve, but
# names the end's delivery. MORVU_COMPARE_KEEP keeps the runs' directory.
#
# MORVU_TEST_TARGET=web: they are NAME.js, run by Node.js (the emulator),
# whose report names the module NAME.wasm; Node.js gives a closed standard
# descriptor /dev/null, so runs with one are left out. The address is
# resolved in the module (tests/web/resolve.py).
set -euo pipefail
export LC_ALL=C

native=$(cd "$1" && pwd)
target=$(cd "${MORVU_TEST_BIN_DIR:?names the programs to compare}" && pwd)
read -r -a emulator <<<"${MORVU_TEST_EMULATOR:-}"
here=$(cd "$(dirname "$0")" && pwd)
examples=$here/../../examples

kind=${MORVU_TEST_TARGET:-qemu}
target_addr2line=${MORVU_TEST_ADDR2LINE:-addr2line}
image_base=${MORVU_TEST_IMAGE_BASE:-0}

# --- The kinds of target ---
# A kind K has command_K PROGRAM IN OUT (the command that runs the target's
# PROGRAM, in the array `command`), report_K PROGRAM REPORT (the target's
# report made the native's words where K says otherwise), file_K PROGRAM (the
# file with its debug information), left_out_K IN OUT (true for runs K cannot
# make) and held_K OUT (true where K holds the output until the end, whose
# delivery then fails in place of the statement's).

command_qemu() {
  command=("${emulator[@]}" "$target/$1")
}
report_qemu() { :; }
file_qemu() { echo "$target/$1"; }
left_out_qemu() { false; }
held_qemu() { false; }

command_windows() {
  local program=$1 in=$2 out=$3 null=""
  [[ $in == closed ]] && null+=i
  [[ $out == closed ]] && null+=o
  command=("${emulator[@]}")
  [[ -n $null ]] && command+=("$target/null_handles.exe" "$null")
  command+=("$target/$program.exe")
}
report_windows() {
  sed -i -E -e "s/ in module $1\.exe at / in module $1 at /" \
    -e 's/^I\/O error 23[23]\.\r$/I\/O error 1032.\r/' "$2"
}
file_windows() { echo "$target/$1.exe"; }
left_out_windows() { false; }
held_windows() { [[ $1 == full ]]; }

command_web() {
  command=("${emulator[@]}" "$target/$1")
}
# The module the launcher runs: a program's SIMD twin where it has one,
# unless the emulator is an engine without SIMD (MORVU_TEST_WEB_PLAIN).
module_web() {
  if [[ -z ${MORVU_TEST_WEB_PLAIN:-} && -e $target/$1.simd.wasm ]]; then
    echo "$1.simd.wasm"
  else
    echo "$1.wasm"
  fi
}
report_web() {
  local module
  module=$(module_web "$1")
  sed -i -E "s/ in module ${module//./\\.} at / in module $1 at /" "$2"
}
file_web() { echo "$target/$(module_web "$1")"; }
left_out_web() { [[ $1 == closed || $2 == closed ]]; }
held_web() { false; }

declare -F "command_$kind" >/dev/null || { echo "compare.sh: no kind of target '$kind'" >&2; exit 2; }

work=$(mktemp -d)
[[ -n ${MORVU_COMPARE_KEEP:-} ]] && echo "keeping $work"
trap '[[ -n ${MORVU_COMPARE_KEEP:-} ]] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run BUILD DIR PROGRAM STDIN STDOUT: runs one program of one build in DIR,
# leaving its status, output and error in DIR/status, DIR/out and DIR/err.
# STDIN: a file, "closed", or "pipe:TEXT" (a pipe that carries TEXT and ends).
# STDOUT: "file", "pipe" (a reader that copies to DIR/out), "closed", "full"
# (/dev/full) or "gone" (a pipe whose reader has already closed it).
run() {
  local build=$1 dir=$2 program=$3 in=$4 out=$5
  local -a command
  if [[ $build == native ]]; then
    command=("$native/$program")
  else
    "command_$kind" "$program" "$in" "$out"
  fi
  : > "$dir/out"
  local status=0
  (
    cd "$dir"
    case $in in
      closed) exec 0<&- ;;
      pipe:*) exec 0< <(printf '%s' "${in#pipe:}") ;;
      *) exec 0< "$in" ;;
    esac
    case $out in
      file) exec 1> "$dir/out" ;;
      pipe) exec 1> >(cat > "$dir/out") ;;
      closed) exec 1>&- ;;
      full) exec 1> /dev/full ;;
      gone)
        rm -f "$dir/fifo"
        mkfifo "$dir/fifo"
        exec 3<> "$dir/fifo" 1> "$dir/fifo" 3<&-
        ;;
    esac
    exec "${command[@]}" 2> "$dir/err"
  ) || status=$?
  # The copying reader of a pipe may still be writing.
  wait
  echo "$status" > "$dir/status"
}

# The first bytes of a file, readable whatever they are.
excerpt() {
  head -c 48 "$1" | od -An -c | tr -s ' \n' ' '
}

# The functions of the failed statement a report's address leads to, innermost
# first: resolve TOOL FILE ADDRESS [BASE]. The names alone: MinGW's debug
# information leaves out an anonymous namespace and the parameters.
resolve() {
  python3 "$here/../report_address.py" --addr2line "$1" --image-base "${4:-0}" "$2" "$3" |
    sed -n '1~2p' | sed -E 's/\(anonymous namespace\):://g; s/\(.*\)$//'
}

# compare NAME PROGRAM INPUT_FILE STDIN STDOUT: runs both builds in a fresh
# directory each (holding morvu_3_inp.txt when INPUT_FILE is not "-").
compare() {
  local name=$1 program=$2 input=$3 in=$4 out=$5 build
  "left_out_$kind" "$in" "$out" && return
  for build in native target; do
    local dir=$work/$name.$build
    mkdir -p "$dir"
    if [[ $input != - ]]; then
      ln -sfn "$input" "$dir/morvu_3_inp.txt"
    fi
    run "$build" "$dir" "$program" "$in" "$out"
    # The address is the one thing that may differ; it is checked below.
    sed -E 's/ at [0-9A-F]{8}\.\r$/ at ADDRESS.\r/' "$dir/err" > "$dir/report"
    [[ $build == native ]] || "report_$kind" "$program" "$dir/report"
  done
  local a=$work/$name.native b=$work/$name.target file
  for file in status out report; do
    if ! cmp -s "$a/$file" "$b/$file"; then
      fail "$name: $file differs, $(cmp "$a/$file" "$b/$file" 2>&1 | sed 's/.* differ: //')"
      echo "  native: $(excerpt "$a/$file")" >&2
      echo "  target: $(excerpt "$b/$file")" >&2
      return
    fi
  done
  local address_a address_b
  address_a=$(sed -nE 's/.* at ([0-9A-F]{8})\.\r$/\1/p' "$a/err")
  address_b=$(sed -nE 's/.* at ([0-9A-F]{8})\.\r$/\1/p' "$b/err")
  if [[ -n $address_a || -n $address_b ]]; then
    local where_a where_b
    where_a=$(resolve addr2line "$native/$program" "$address_a")
    where_b=$(resolve "$target_addr2line" "$("file_$kind" "$program")" "$address_b" "$image_base")
    if [[ -z $where_b || $where_b == *"??"* ]] || { ! "held_$kind" "$out" && [[ $where_a != "$where_b" ]]; }; then
      fail "$name: address $address_b resolves to '$where_b', natively $address_a to '$where_a'"
    fi
  fi
}

# line_checks NAME PROGRAM: the two lines of morvu_9 or morvu_10 differ from
# run to run, so each build's are checked on their own by the output checker
# of every harness, against the native build's table of the programs.
line_checks() {
  local name=$1 program=$2 build why
  for build in native target; do
    local dir=$work/$name.$build
    mkdir -p "$dir"
    run "$build" "$dir" "$program" /dev/null file
    if ! why=$(python3 "$here/../program_output.py" "$native/../morvu_programs.txt" "$program" \
                 "$dir/out" 2>&1) || [[ $(< "$dir/status") != 0 ]] || [[ -s $dir/err ]]; then
      fail "$name ($build): $why $(od -An -c "$dir/out" | head -6 | tr -s ' ')"
      return
    fi
  done
}

ex=$(cd "$examples" && pwd)/morvu_3_inp.txt

# --- morvu_3 ---
compare example-file morvu_3 "$ex" /dev/null file
compare example-pipe morvu_3 "$ex" "pipe:a line"$'\n' pipe
compare example-full morvu_3 "$ex" /dev/null full
compare example-out-closed morvu_3 "$ex" /dev/null closed
compare example-reader-gone morvu_3 "$ex" /dev/null gone
compare example-in-closed morvu_3 "$ex" closed file

# Large enough to cross the loader's and the output's blocks many times.
awk -v count=300000 -v seed=20261220 -f "$here/tokens.awk" | tr '\200-\240' '\000-\040' \
  > "$work/many.txt"
cp "$work/many.txt" "$work/many-end.txt"
printf '\032 -- not read 12x' >> "$work/many-end.txt"
compare many-file morvu_3 "$work/many.txt" /dev/null file
compare many-pipe morvu_3 "$work/many.txt" "pipe:" pipe
compare many-end-mark morvu_3 "$work/many-end.txt" /dev/null file

# The fast tier's edges, each well past the size the plain steps take alone:
# every separator between numbers, the extreme values, and the generated
# numbers cut at the plain steps' limit, the output's buffer and the loader's
# block, a byte short, on it and a byte past; then 1 and 10 million numbers.
generate=$native/gen_numbers
[[ -x $generate ]] || { echo "compare.sh: no $generate (a build with MORVU_BENCH)" >&2; exit 2; }
"$generate" 20000 > "$work/numbers.txt"
for code in {0..32}; do
  ((code == 26)) && continue
  separator=$(printf '\%03o' "$code")
  tr ' \n' "$separator$separator" < "$work/numbers.txt" > "$work/separator$code.txt"
  compare "separator-$code" morvu_3 "$work/separator$code.txt" /dev/null file
done
awk 'BEGIN { for (i = 0; i < 4000; i++) print "-2147483648 2147483647 -2147483647 2147483646 0 -1 1" }' \
  > "$work/extremes.txt"
compare extremes morvu_3 "$work/extremes.txt" /dev/null file
"$generate" 1000000 > "$work/million.txt"
for kib in 16 64 256; do
  for size in $((kib * 1024 - 1)) $((kib * 1024)) $((kib * 1024 + 1)); do
    head -c "$size" "$work/million.txt" > "$work/cut$size.txt"
    compare "cut-$size" morvu_3 "$work/cut$size.txt" /dev/null file
  done
done
compare million morvu_3 "$work/million.txt" /dev/null file
"$generate" 10000000 > "$work/ten-million.txt"
compare ten-million morvu_3 "$work/ten-million.txt" /dev/null file
rm -rf "$work"/million.* "$work"/ten-million.*

# Every kind of token that is no number, alone after valid ones and at the end
# of the large file.
bad_tokens=(
  '-' '+' '$' 'x' 'X' '0x' '0X' '-$' '+-5' '--5' '1.5' '1,5' '12a' 'a' '1e5' '$G' '0xfg'
  '2147483648' '-2147483649' '99999999999' '$100000000' '0x0001FFFFFFFF' '$-1' '0x+1'
  '\177' '\200' '5\377' '\357\273\2771'
  '000000000000000000000000000000000000000000000000000000000000000000000000q'
)
for i in "${!bad_tokens[@]}"; do
  printf "12 -7 ${bad_tokens[$i]} 3\n" > "$work/bad$i.txt"
  compare "bad-token-$i" morvu_3 "$work/bad$i.txt" /dev/null file
done
cp "$work/many.txt" "$work/many-bad.txt"
printf ' 1 -$123456789 2' >> "$work/many-bad.txt"
compare many-then-bad morvu_3 "$work/many-bad.txt" /dev/null file

mkdir "$work/directory"
ln -sfn "$work/loop" "$work/loop"
compare input-missing morvu_3 "$work/no-such-file" /dev/null file
compare input-directory morvu_3 "$work/directory" /dev/null file
compare input-loop morvu_3 "$work/loop" /dev/null file
compare input-through-file morvu_3 "$ex/x" /dev/null file

# --- morvu_9 and morvu_10 ---
line_checks morvu_9-lines morvu_9
line_checks morvu_10-lines morvu_10
for program in morvu_9 morvu_10; do
  compare "$program-full" "$program" - /dev/null full
  compare "$program-out-closed" "$program" - /dev/null closed
  compare "$program-reader-gone" "$program" - /dev/null gone
  # Only what follows is the same in both: a failure before anything random.
  # Not where the output is held (Wine's /dev/full holds the lines until the
  # wait has failed).
  held_$kind full || compare "$program-in-closed-full" "$program" - closed full
done

# --- morvu_7 and morvu_5 ---
compare morvu_7-line morvu_7 - "pipe:a line"$'\n'"the next" file
compare morvu_7-end morvu_7 - /dev/null file
compare morvu_7-in-closed morvu_7 - closed file
compare morvu_7-in-directory morvu_7 - "$work/directory" file
compare morvu_7-out-closed morvu_7 - /dev/null closed
for out in file pipe full closed gone; do
  compare "morvu_5-$out" morvu_5 - /dev/null "$out"
done
compare morvu_5-in-closed morvu_5 - closed file

if ((failures > 0)); then
  echo "$target: the programs differ from $native" >&2
  exit 1
fi
echo "$target: the programs write what $native writes"
