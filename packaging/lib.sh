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

readonly program_output=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests" && pwd)/program_output.py

# The programs of the build's table $1 (morvu_programs.txt), one name a line.
table_programs() {
  awk '!/^#/ && NF { print $1 }' "$1"
}

# Sets `table` to the table $1, or to that of the build tree $1
# (morvu_programs.txt), and the array `programs` to its programs, which must
# be one at least.
read_programs() {
  table=$1
  [[ -d $table ]] && table=$table/morvu_programs.txt
  mapfile -t programs < <(table_programs "$table")
  ((${#programs[@]} > 0)) || fail "$table names no programs"
}

# Column $3 (waits, output, list or input) of program $2 in table $1.
table_field() {
  awk -v name="$2" -v column="$3" '
    /^#/ { for (i = 2; i <= NF; ++i) if ($i == column) at = i - 1 }
    !/^#/ && $1 == name { print $at; found = 1 }
    END { exit !found }' "$1" || fail "no $3 of $2 in $1"
}

# What program `name` of table `table` wrote to standard output, the file
# `out`, is that of a normal run; more arguments go to the checker.
check_output() {
  local table=$1 name=$2 out=$3 why
  shift 3
  why=$(python3 "$program_output" "$table" "$name" "$out" "$@" 2>&1) || fail "$why"
}

# Runs `program` (a path), one of table `table`, the way each one is meant to
# run, standard input at its end; one that reads the input file runs in a
# fresh directory holding `input`. Checks status 0, an empty standard error
# and the output.
check_program_runs() {
  local table=$1 program=$2 input=$3 work=$4 name
  name=$(basename "$program")
  local out=$work/$name.out err=$work/$name.err dir=$work
  if [[ $(table_field "$table" "$name" input) == reads-file ]]; then
    dir=$work/$name.dir
    mkdir -p "$dir"
    cp -- "$input" "$dir/morvu_3_inp.txt"
  fi
  local status=0
  (cd "$dir" && exec "$program") </dev/null >"$out" 2>"$err" || status=$?
  ((status == 0)) || fail "$name exited with status $status: $(cat -- "$err")"
  [[ ! -s $err ]] || fail "$name wrote to standard error: $(cat -- "$err")"
  check_output "$table" "$name" "$out"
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

# The user's README $1 of an install whose files lie under root $2 (empty:
# /) with prefix $3, of kind $4: `prefix` (removed by its uninstall script)
# or `package` (removed by the package manager). It is a plain ASCII text
# for Linux: its title and underline, no marker or placeholder left, nothing
# of the build tree, the contributors' documents or Windows; every path it
# names under the prefix is there; and it says how this install is removed.
check_user_readme() {
  local readme=$1 root=$2 prefix=$3 kind=$4 text title path pattern
  [[ -f $readme ]] || fail "no user's README at $readme"
  read_contents text "$readme"
  title=$(sed -n 1p "$readme")
  [[ $title =~ ^morvu\ [0-9.]+\ for\ Linux$ && $(sed -n 2p "$readme") == "${title//?/=}" ]] ||
    fail "$readme does not begin with its title, underlined: $title"
  ! LC_ALL=C grep -q $'[^\t -~]' "$readme" || fail "$readme is not plain ASCII text with LF line ends"
  ! grep -qE '^@@|@[A-Z]+@' "$readme" || fail "$readme keeps a marker or a placeholder"
  for foreign in cmake ctest build/ docs/ .md .exe 'C:\' cmd PowerShell NUL Ctrl-Z\ followed; do
    [[ $text != *"$foreign"* ]] || fail "$readme, a Linux user's text, names $foreign"
  done
  pattern=$(sed 's/[][\.*^$+?(){}|/]/\\&/g' <<<"$prefix")
  while IFS= read -r path; do
    path=${path%.}
    [[ -e $root$path ]] || fail "$readme names $path, which the install lacks"
  done < <(grep -oE "$pattern/[^ \"',:;)]*" "$readme")
  case $kind in
    prefix)
      grep -qxF "  \$ sh $prefix/share/doc/morvu/uninstall.sh" "$readme" ||
        fail "$readme does not give the uninstall of its prefix"
      [[ $text != *"apt remove"* ]] || fail "$readme of an install into a prefix names apt remove" ;;
    package)
      grep -qxF "  # apt remove morvu morvu-dbgsym" "$readme" ||
        fail "$readme of the package does not say how apt removes it"
      [[ $text != *uninstall.sh* ]] || fail "$readme of the package names uninstall.sh" ;;
    *) fail "check_user_readme: kind is prefix or package, not $kind" ;;
  esac
}

# Every example of the user's README $1 before its section Uninstalling, a
# block of lines indented by two blanks whose first is a `$ ` command, runs
# as shown: its commands, in one shell in a fresh directory with the
# programs of directory $2 first on PATH and standard input at its end, write
# the block's other lines to standard output and standard error, with
# carriage returns dropped, trailing blanks aside, a report's address taken
# for any other, and `(press Enter)` standing for the closing wait; the
# status is the output's to show. A block that runs a program of table $3
# drawing a random list is not compared.
check_readme_examples() {
  local readme=$1 bin=$2 table=$3 block shown commands actual work program i=0
  local -a random=()
  for program in $(table_programs "$table"); do
    [[ $(table_field "$table" "$program" list) == random ]] && random+=("$program")
  done
  work=$(mktemp -d)
  while IFS= read -r -d '' block; do
    i=$((i + 1))
    for program in "${random[@]}"; do
      if [[ $block =~ (^|[ /])$program( |$'\n'|$) ]]; then continue 2; fi
    done
    commands=$(sed -n 's/^\$ //p' <<<"$block")
    shown=$(sed -e '/^\$ /d' -e '/^(press Enter)$/d' <<<"$block" |
            sed -E -e 's/[[:blank:]]*$//' -e 's/ at [0-9A-F]{8}\.$/ at ADDRESS./')
    mkdir "$work/$i"
    actual=$(cd "$work/$i" && PATH="$bin:$PATH" bash -c "$commands" 2>&1 </dev/null | tr -d '\r' |
             sed -E -e 's/[[:blank:]]*$//' -e 's/ at [0-9A-F]{8}\.$/ at ADDRESS./') || :
    [[ $actual == "$shown" ]] ||
      fail "$readme: the example"$'\n'"$block"$'\n'"gives"$'\n'"$actual"
  done < <(awk '/^Uninstalling$/ { exit }
                /^  \$ / && !inside { inside = 1; block = "" }
                inside && /^  / { block = block substr($0, 3) "\n"; next }
                inside { inside = 0; printf "%s%c", block, 0 }
                END { if (inside) printf "%s%c", block, 0 }' "$readme")
  ((i > 0)) || fail "$readme shows no example"
  rm -rf -- "$work"
}

# The files manual page $1 (plain or gzip) points its reader to: the names it
# sets in italics in its FILES and COPYRIGHT sections, one a line.
page_file_names() {
  zcat -f -- "$1" | awk '
    /^\.SH / { inside = ($2 == "FILES" || $2 == "COPYRIGHT"); next }
    inside && ($1 == ".I" || $1 == ".IR") { print $2 }'
}

# Every file manual page $1 points to is one its package holds. A page for
# linux ($3) names the package's files by absolute path, found under the
# package's root $2 (empty for an installed tree); a name without a slash is
# the input file, looked up in the current directory. A page for windows
# names files of the programs' folder, which is $2.
check_page_files() {
  local page=$1 root=$2 system=$3 names name file
  names=$(page_file_names "$page")
  [[ -n $names ]] || fail "$(basename "$page") names no file in its FILES or COPYRIGHT"
  while IFS= read -r name; do
    if [[ $system == windows ]]; then
      file=$name
      while [[ $file == ./* ]]; do file=${file#./}; done
      [[ $file != */* && $file != *\\* ]] ||
        fail "$(basename "$page") names $name, which is no file of the programs' folder"
      file=$root/$file
    elif [[ $name == /* ]]; then
      file=$root$name
    else
      continue
    fi
    [[ -f $file ]] || fail "$(basename "$page") names $name, which its package lacks"
  done <<<"$names"
}
