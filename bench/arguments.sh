# The arguments of the bench scripts, BUILD_DIR and one number:
#   read_arguments NAME DEFAULT "$@"
# sets build (the build tree, absolute) and bin (its programs), the variable
# NAME to the second argument or DEFAULT, and work, a new folder that goes
# when the script exits. The folder lies in the build tree, not /tmp, which
# is often a small memory file system, too small for the large inputs.
read_arguments() {
  local -n number=$1
  local default=$2 script usage
  script=$(basename "$0")
  usage="usage: $script BUILD_DIR [${1^^}]"
  shift 2
  build=$(cd "${1:?$usage}" && pwd)
  number=${2:-$default}
  bin=$build/bin
  work=$(mktemp -d -p "$build" "${script%.sh}.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
