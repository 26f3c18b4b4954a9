#!/bin/sh
# makensis as CPack runs it for the installer. The installer keeps each file's
# time, and CPack writes its options file beside the script after the staged
# files were given the commit's time (staged_files.cmake): it gets that time too.
set -eu
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  for arg in "$@"; do
    case $arg in
      *.nsi) touch -d "@$SOURCE_DATE_EPOCH" -- "$(dirname -- "$arg")"/*.ini ;;
    esac
  done
fi
exec makensis "$@"
