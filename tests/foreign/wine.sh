#!/usr/bin/env bash
# The one environment Wine starts in, for every check and build step that
# starts it: quiet (no debug channels), headless (no .NET or HTML engine to
# offer installing), and writing nothing into the user's home (no menu
# builder, which would put desktop entries and icons under ~/.local/share for
# every shortcut an installer makes), and in a UTF-8 locale, in which Wine
# reads a command line: the checks' file names outside ASCII are UTF-8. The
# prefix is the caller's WINEPREFIX.
#
# usage: wine.sh COMMAND [ARGS...]   runs COMMAND (wine, wineserver, ...) so
#        source wine.sh              exports the same into the calling shell
export WINEDEBUG=-all
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  exec "$@"
fi
