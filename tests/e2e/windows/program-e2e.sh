#!/usr/bin/env bash
# The Windows program as a user meets it, under Wine in a private prefix with its own X display: the main
# window maps with the application title, a date in the past is refused with "Incorrect Date", Options
# stores CheckWarn and EditWarn, the start-up log holds its 13 lines, and Help Document opens the help viewer
# on Velquist.chm.
#   tests/e2e/windows/program-e2e.sh PREFIX Velquist.exe "APPLICATION TITLE" velquist_e2e_probe.exe
# Run it under tests/support/windows/with-display.sh. The pickers are driven with the mouse and the keyboard (xdotool)
# in the en-US date form: day of the week, month, day, year.
set -euo pipefail

prefix=$1
program=$(realpath "$2")
title=$3
probe=$(realpath "$4")
source "$(dirname "$0")/e2e-lib.sh"
# No update check against the real server.
export VELQUIST_UPDATE_HOST=127.0.0.1:9

start_prefix
# The log of this start, not one left by an earlier run.
temp=$(temp_folder)
rm -f "$temp/Velquist.log" "$temp/Velquistold.log"
wine_run reg delete 'HKCU\Software\Brellik\Velquist' /f >/dev/null 2>&1 || true
start_program "$program"

window=$(wait_window "$title" 120)
check "the main window maps with the application title" test -n "$window"
[ -n "$window" ] || finish
# Centred on the work area (the private display is 1280x800 and has no panel), frame included: a few pixels'
# leeway for the window manager's decoration.
centred() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local dx=$((X + WIDTH / 2 - 640)) dy=$((Y + HEIGHT / 2 - 400))
    [ "${dx#-}" -le 40 ] && [ "${dy#-}" -le 40 ] || { echo "  at $X,$Y size ${WIDTH}x$HEIGHT"; return 1; }
}
check "it opens centred on the screen's work area" centred
sleep 2 # the first keys after Wine starts can be lost
check "its status line reads the initial text" \
    wait_status "Choose the shutdown date and time then click 'Start Timer'" 10

# The date picker's first field lies 72 dialog units from the left and 28 above the bottom edge
# (MS Shell Dlg 8: about 1.75 pixels a unit across and 1.63 down at 96 dots per inch).
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 72 / 376)) $((HEIGHT - 28 * 13 / 8)) click 1
sleep 0.5
xdotool key Right Right Right # to the year
xdotool key Down              # a year ago
sleep 0.5
xdotool key alt+s             # Start Timer by its access key
refusal=$(wait_window "Incorrect Date" 30)
check "a date in the past is refused with \"Incorrect Date\"" test -n "$refusal"
check "and the window stays on screen" is_on_screen "$title"
if [ -n "$refusal" ]; then
    xdotool key Return
    wait_no_window "Incorrect Date" 10 || true
fi

# Tools > Options: the box starts checked with 20 seconds. Unchecked and confirmed: CheckWarn 1. Checked
# again with 7 seconds: CheckWarn 2, EditWarn "7". The tab order is OK, the check box, the seconds box.
tools_x=$((WIDTH * 33 / 376))
menu_item "$window" "$tools_x" 1
options=$(wait_window "Velquist Options" 30)
check "Tools > Options opens the Options dialog" test -n "$options"
check "which stores CheckWarn 2 at its opening" test "$(reg_value CheckWarn)" = "REG_DWORD 0x2"
xdotool key Tab space Return
wait_no_window "Velquist Options" 10 || true
check "unchecked and confirmed: CheckWarn 1" test "$(reg_value CheckWarn)" = "REG_DWORD 0x1"
check "and EditWarn keeps \"20\"" test "$(reg_value EditWarn)" = "REG_SZ 20"
menu_item "$window" "$tools_x" 1
wait_window "Velquist Options" 30 >/dev/null
xdotool key Tab space Tab 7 Return
wait_no_window "Velquist Options" 10 || true
check "checked with 7 seconds: CheckWarn 2" test "$(reg_value CheckWarn)" = "REG_DWORD 0x2"
check "and EditWarn \"7\"" test "$(reg_value EditWarn)" = "REG_SZ 7"

# The start-up log: 13 lines, each ended by CR LF.
log="$temp/Velquist.log"
check "the start-up log is written to the temporary folder" test -f "$log"
if [ -f "$log" ]; then
    check "it holds 13 lines, each ended by CR LF" test "$(grep -c $'\r$' "$log")" -eq 13 -a "$(wc -l <"$log")" -eq 13
    check "from \"Log Started\" to the available virtual memory" \
        bash -c "head -n 1 '$log' | grep -q '^Log Started ' && tail -n 1 '$log' | grep -q 'free .*KB of available virtual memory\.'"
    check "with the program's version" grep -q $'^Program Version 1.006\r$' "$log"
fi

# Help > Help Document: the help viewer opens Velquist.chm, whose contents tree Wine shows.
menu_item "$window" $((WIDTH * 12 / 376)) 1
help=$(wait_window "Velquist Help" 60)
check "Help > Help Document opens the help viewer on Velquist.chm" test -n "$help"
# The contents file lists the four topics.
check "which shows the help file's contents tree" wait_tree_items "Velquist Help" 4 20

probe post "Velquist Help" "$WM_CLOSE" || true
wait_no_window "Velquist Help" 10 || true

# Closed from outside while a dialog is open (as the update's installer or another program closes it): the
# dialog goes with the window, and the program ends.
menu_item "$window" $((WIDTH * 12 / 376)) 5 # Help > About Velquist
about=$(wait_window "About Velquist" 30)
check "Help > About Velquist opens the About box" test -n "$about"
probe post "$title" "$WM_CLOSE"
check "a WM_CLOSE to the main window closes the About box with it" wait_no_window "About Velquist" 15
check "and ends the program" wait_no_process Velquist.exe 15

finish
