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
