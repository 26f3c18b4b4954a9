#!/usr/bin/env bash
# The report's code page on a console whose output and input pages differ:
# morvu_3, named in Cyrillic and without its input file, runs on a console of
# Wine's in a terminal of tmux's, with standard error redirected to a file.
# The file must hold the name in the console's output page, not its input
# page and not the OEM page, which is for a process without a console.
#
# usage: code_pages.sh WINDOWS_BIN_DIR (WINEPREFIX set, Wine's server running)
set -euo pipefail
# The report's bytes are matched as bytes (Wine itself starts in wine.sh's
# UTF-8 locale, in which the name is written).
export LC_ALL=C
bin=$(cd "$1" && pwd)
wine_sh=$(cd "$(dirname "$0")/../foreign" && pwd)/wine.sh
socket=morvu-code-pages-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
name=$'\xd0\xbc\xd0\xbe\xd1\x80\xd0\xb2\xd1\x83_3.exe'  # "morvu_3.exe" in Cyrillic letters
cp "$bin/morvu_3.exe" "$work/$name"
failures=0

# run OUTPUT_PAGE INPUT_PAGE: the program's status, its standard error in err.
run() {
  local try i
  rm -f "$work/err" "$work/status"
  tmux -L "$socket" kill-session -t check 2>/dev/null || true
  # The server ends with its last session, and a session started meanwhile
  # finds it gone: that start is made again.
  for ((try = 0; try < 20; ++try)); do
    tmux -L "$socket" new-session -d -s check -x 120 -y 20 \
      "cd '$work' && env WINEPREFIX='$WINEPREFIX' '$wine_sh' \
       wine '$bin/code_pages.exe' $1 $2 '$name' 2> err; echo \$? > status.new && mv status.new status" \
      2>/dev/null && break
    sleep 0.1
  done
  for ((i = 0; i < 200; ++i)); do
    [[ -f $work/status ]] && return 0
    sleep 0.05
  done
  echo "FAIL: pages $1 $2: no end within 10 s" >&2
  return 1
}

# Output page, input page, and iconv's name of the output page.
cases=(
  "65001 866 UTF-8"
  "866 65001 CP866"
  "1251 866 CP1251"
)
for case in "${cases[@]}"; do
  read -r output input charset <<< "$case"
  run "$output" "$input" || { failures=$((failures + 1)); continue; }
  status=$(< "$work/status")
  shown=$(printf '%s' "$name" | iconv -f UTF-8 -t "$charset")
  pattern="^Exception EInOutError in module ${shown//./\\.} at [0-9A-F]{8}\\."$'\r'"\$"
  first=$(head -n 1 "$work/err")
  if [[ $status != 1 ]] || ! [[ $first =~ $pattern ]]; then
    echo "FAIL: output page $output, input page $input: status $status, report:" >&2
    od -c "$work/err" | sed 's/^/  | /' >&2
    failures=$((failures + 1))
  fi
done

if ((failures > 0)); then
  echo "code page check: $failures failed" >&2
  exit 1
fi
echo "code page check passed"
