#!/usr/bin/env bash
# A home of its own for a check that may write nothing into the user's: HOME
# and the XDG base directories in a fresh, empty folder of the build tree,
# which must still be empty at the check's end. Sourced by the whole test
# command and by the foreign targets' check.
#
# usage: source tests/home.sh; own_home DIR; ...; home_left_empty DIR WHAT

# A fresh, empty DIR as HOME, with the XDG base directories inside it: one set
# to somewhere else would not follow HOME. With no runtime directory, what a
# program would keep there falls back to the cache, inside DIR.
own_home() { # own_home DIR
  rm -rf "$1"
  mkdir -p "$1"
  export HOME=$1
  export XDG_CONFIG_HOME=$1/.config XDG_CACHE_HOME=$1/.cache
  export XDG_DATA_HOME=$1/.local/share XDG_STATE_HOME=$1/.local/state
  unset XDG_RUNTIME_DIR
}

# Fails, naming what WHAT wrote there, unless DIR is still empty.
home_left_empty() { # home_left_empty DIR WHAT
  local written
  written=$(cd "$1" && find . -mindepth 1 | sort)
  [[ -z $written ]] && return 0
  echo "FAIL: $2 wrote into the home directory:" >&2
  printf '  %s\n' "${written//$'\n'/$'\n'  }" >&2
  return 1
}
