#!/usr/bin/env bash
# Runs a Windows program under Wine in a prefix of its own, whose server starts here, with the display of
# tests/support/windows/with-display.sh, and ends with the program: a test of windows never meets a server that another
# test started without a display.
#   tests/support/windows/in-own-prefix.sh PREFIX PROGRAM.EXE [ARGS...]
set -euo pipefail

prefix=$1
shift
wine_run() { "$(dirname "$0")/../../../tools/wine-run.sh" --prefix "$prefix" "$@"; }
wine_run --start
trap 'wine_run --stop' EXIT
status=0
wine_run "$@" || status=$?
exit "$status"
