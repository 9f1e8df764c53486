#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine in a private prefix with its own X display: the main
# window maps with the application title, and a date in the past is refused with "Incorrect Date".
#   tests/win32/program-e2e.sh PREFIX Velquist.exe "APPLICATION TITLE"
# Run it under tests/win32/with-display.sh. The pickers are driven with the mouse and the keyboard (xdotool)
# in the en-US date form: day of the week, month, day, year.
set -euo pipefail

prefix=$1
program=$(realpath "$2")
title=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine_run() { "$source_dir/tools/wine-run.sh" --prefix "$prefix" "$@"; }
export LC_ALL=C LANG=C
export DISPLAY=${VELQUIST_WINE_DISPLAY:?run under tests/win32/with-display.sh}
# No update check against the real server.
export VELQUIST_UPDATE_HOST=127.0.0.1:9

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

wine_run --start
wine_run "$program" >/dev/null 2>&1 &
trap 'wine_run --stop' EXIT

window=$(timeout 120 xdotool search --sync --onlyvisible --name "^${title}\$" | head -n 1 || true)
check "the main window maps with the application title" test -n "$window"
[ -n "$window" ] || exit 1
check "its caption is the application title exactly" test "$(xdotool getwindowname "$window")" = "$title"

# The date picker's first field lies 12 dialog units from the left and 28 above the bottom edge
# (MS Shell Dlg 8: about 1.75 pixels a unit across and 1.63 down at 96 dots per inch).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 12 / 316)) $((HEIGHT - 28 * 13 / 8)) click 1
sleep 0.5
xdotool key Right Right Right # to the year
xdotool key Down              # a year ago
sleep 0.5
xdotool key alt+s             # Start Timer by its access key
refusal=$(timeout 30 xdotool search --sync --onlyvisible --name '^Incorrect Date$' | head -n 1 || true)
check "a date in the past is refused with \"Incorrect Date\"" test -n "$refusal"
check "and the window stays on screen" bash -c "xdotool search --onlyvisible --name '^${title}\$' >/dev/null"

[ "$failures" -eq 0 ] && echo PASS || echo "FAIL: $failures check(s)"
exit "$((failures > 0))"
