# Shared by the packaging tests: failing loudly, and checking what the programs
# wrote against what their manual pages promise.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Sets the variable named $1 to the bytes of file $2, trailing line breaks
# included (a command substitution would strip them).
read_contents() {
  local -n into=$1
  into=$(cat -- "$2" && printf x)
  into=${into%x}
}

# One line of elements: each value in plain decimal followed by one blank.
readonly element_line='((0|-?[1-9][0-9]*) )*'
readonly crlf=$'\r\n'

# morvu_9 or morvu_10 output in `text`: two CR LF lines, the first 20 values in
# -50..50, the second the first with `kind` applied (range or last-negative).
check_two_lines() {
  local name=$1 kind=$2 text=$3
  [[ $text =~ ^($element_line)$crlf($element_line)$crlf$ ]] ||
    fail "$name: not two CR LF lines of values: $(printf '%q' "$text")"
  local -a first second expected=()
  read -ra first <<<"${BASH_REMATCH[1]}"
  read -ra second <<<"${BASH_REMATCH[4]}"
  ((${#first[@]} == 20)) || fail "$name: first line holds ${#first[@]} values, not 20"
  local value last_negative=-1 i
  for i in "${!first[@]}"; do
    value=${first[i]}
    ((value >= -50 && value <= 50)) || fail "$name: value $value outside -50..50"
    ((value < 0)) && last_negative=$i
  done
  for i in "${!first[@]}"; do
    value=${first[i]}
    case $kind in
      range) ((value >= -20 && value <= 20)) && expected+=("$value") ;;
      last-negative) ((i != last_negative)) && expected+=("$value") ;;
    esac
  done
  [[ "${second[*]}" == "${expected[*]}" ]] ||
    fail "$name: second line '${second[*]}' should be '${expected[*]}' after '${first[*]}'"
}

# morvu_3 output: one open line of values.
check_open_line() {
  local name=$1 text=$2
  [[ -n $text && $text =~ ^$element_line$ ]] ||
    fail "$name: not one open line of values: $(printf '%q' "$text")"
}

# What program `name` wrote to standard output has the shape of a normal run.
check_output() {
  local name=$1 text=$2
  case $name in
    morvu_9) check_two_lines "$name" range "$text" ;;
    morvu_10) check_two_lines "$name" last-negative "$text" ;;
    morvu_3) check_open_line "$name" "$text" ;;
    morvu_7) [[ -z $text ]] || fail "$name wrote $(printf '%q' "$text")" ;;
    morvu_5) [[ $text == "TRUE$crlf" ]] || fail "$name wrote $(printf '%q' "$text")" ;;
    *) fail "no check for program $name" ;;
  esac
}

# Runs `program` (a path) the way each one is meant to run, standard input at
# its end; morvu_3 runs in a fresh directory holding `input`.
# Checks status 0, an empty standard error and the output's shape.
check_program_runs() {
  local program=$1 input=$2 work=$3 name
  name=$(basename "$program")
  local out=$work/$name.out err=$work/$name.err dir=$work
  if [[ $name == morvu_3 ]]; then
    dir=$work/$name.dir
    mkdir -p "$dir"
    cp -- "$input" "$dir/morvu_3_inp.txt"
  fi
  local status=0
  (cd "$dir" && exec "$program") </dev/null >"$out" 2>"$err" || status=$?
  ((status == 0)) || fail "$name exited with status $status: $(cat -- "$err")"
  [[ ! -s $err ]] || fail "$name wrote to standard error: $(cat -- "$err")"
  local text
  read_contents text "$out"
  check_output "$name" "$text"
}

# File $1 is compressed as Debian wants it, `gzip -9n`: best compression, and
# no name or time in the header, so the same text gives the same bytes.
check_compressed() {
  local file=$1 header
  gzip -t -- "$file" 2>/dev/null || fail "$file is not gzip data"
  header=$(od -A n -t u1 -N 10 -- "$file" | tr -s ' ' ' ')
  # Bytes: magic 31 139, method 8, flags 0 (no name), time 0 0 0 0, XFL 2 (best).
  [[ $header == " 31 139 8 0 0 0 0 0 2 "* ]] ||
    fail "$file is not compressed with gzip -9n (header:$header)"
}

# Every example block of manual page $1 (plain or gzip) marked with the line
# `.\" checked example` runs as written, in a fresh directory, with the
# programs of directory $2 first on PATH and standard input at its end, and
# gives the transcript the page shows: each `$ command` line (continued on
# `> ` lines) followed by what the command writes to standard output and
# standard error, carriage returns dropped and trailing blanks aside, as a
# terminal shows them.
check_page_examples() {
  local page=$1 bin=$2
  local -a blocks=()
  local line marked=0 inside=0 block=
  while IFS= read -r line; do
    if ((inside)); then
      if [[ $line == .EE ]]; then
        blocks+=("$block")
        inside=0
      else
        block+=$line$'\n'
      fi
    elif [[ $line == '.\" checked example' ]]; then
      marked=1
    elif ((marked)) && [[ $line == .EX ]]; then
      inside=1 marked=0 block=
    fi
  done < <(zcat -f -- "$page")

  local work roff shown script command= prompt= i=0 actual
  work=$(mktemp -d)
  for roff in "${blocks[@]}"; do
    i=$((i + 1))
    # The roff of an example: fonts, escaped minus signs, quotes, backslashes.
    shown=$(printf '%s' "$roff" |
            sed -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' \
                -e 's/\\&//g' -e 's/\\e/\\/g' -e 's/[[:blank:]]*$//')
    script=
    while IFS= read -r line; do
      if [[ $line == '$ '* ]]; then
        [[ -n $command ]] && script+="printf '%s\\n' $(printf '%q' "$prompt")"$'\n'"$command"$'\n'
        prompt=$line command=${line#'$ '}
      elif [[ -n $command && $line == '> '* ]]; then
        prompt+=$'\n'$line command+=$'\n'${line#'> '}
      elif [[ -n $command ]]; then
        script+="printf '%s\\n' $(printf '%q' "$prompt")"$'\n'"$command"$'\n'
        command= prompt=
      fi
    done <<<"$shown"
    [[ -n $command ]] && script+="printf '%s\\n' $(printf '%q' "$prompt")"$'\n'"$command"$'\n'
    command= prompt=
    mkdir "$work/$i"
    actual=$(cd "$work/$i" && PATH="$bin:$PATH" TMPDIR="$work/$i" bash -c "$script" 2>&1 </dev/null |
             tr -d '\r' | sed 's/[[:blank:]]*$//')
    [[ $actual == "$shown" ]] ||
      fail "$(basename "$page"): example $i gives"$'\n'"$actual"$'\n'"--- where the page shows ---"$'\n'"$shown"
  done
  rm -rf -- "$work"
}
