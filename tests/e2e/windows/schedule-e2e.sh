#!/usr/bin/env bash
# A schedule of the Windows program under Wine, from Start to the arrival: Start hides the window and the
# notification-area icon brings it back; at the arrival, with the warning on, the balloon shows its text and
# the status line counts down. Then, by ENDING:
#   shutdown  nobody clicks: the power-off is requested with EWX_SHUTDOWN | EWX_FORCE | EWX_FORCEIFHUNG and
#             the reason "planned"
#   abort     a click on the balloon aborts: the window is back with "Shutdown aborted as requested" and no
#             power-off follows; the end of the session then ends the program
#   countdown the countdown window's Abort, clicked with xdotool, aborts the same way
#   sleep     WM_POWERBROADCAST reports a sleep during the warning and the wake after it: the countdown window
#             goes and comes back, and the power-off follows only a whole warning after the wake
# Throughout, the computer is kept awake (SetThreadExecutionState, recorded too) from Start to the schedule's end.
#   tests/e2e/windows/schedule-e2e.sh ENDING PREFIX velquist_recording_program.exe "APPLICATION TITLE" velquist_e2e_probe.exe
# The program is the tests' build, whose power-off writes the request to VELQUIST_POWEROFF_RECORD. Run it
# under tests/support/windows/with-display.sh. The default moment (a minute after the window opens) is kept, so the
# arrival comes within 70 seconds of the start.
set -euo pipefail

ending=$1
prefix=$2
build=$(realpath "$3")
title=$4
probe=$(realpath "$5")
source "$(dirname "$0")/e2e-lib.sh"
export VELQUIST_UPDATE_HOST=127.0.0.1:9
warn_seconds=5

start_prefix
# Installed under the program's own name, which names its settings.
program="$prefix/drive_c/velquist-e2e/Velquist.exe"
mkdir -p "$(dirname "$program")"
cp "$build" "$program"
record="$prefix/poweroff-record.txt"
rm -f "$record"
export VELQUIST_POWEROFF_RECORD="Z:$record"
reg_set CheckWarn REG_DWORD 2
reg_set EditWarn REG_SZ "$warn_seconds"
start_program "$program"

window=$(wait_window "$title" 120)
check "the main window maps" test -n "$window"
[ -n "$window" ] || finish
sleep 2 # the first clicks after Wine starts can be lost

# Start Timer with the mouse: the button lies 205 to 255 dialog units from the left, on the pickers' row.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH * 290 / 376)) $((HEIGHT - 28 * 13 / 8)) click 1
check "a valid Start hides the window" wait_no_window "$title" 15
check "with \"Shutdown scheduled for specified time.\"" wait_status "Shutdown scheduled for specified time." 10

# A left click on the icon shows the window again. Wine's notification area is a window of its own here
# (no X tray on the private display), whose first slot holds our icon.
tray=$(xdotool search --onlyvisible --name '^Wine System Tray$' 2>/dev/null | head -n 1 || true)
if [ -n "$tray" ]; then
    xdotool mousemove --window "$tray" 10 10 click 1
fi
if [ -z "$(wait_window "$title" 5)" ]; then
    echo "  (no click reached the icon: the shell's callback is posted instead)"
    tray_notify "$ID_TRAYICON_MESSAGE" "$WM_LBUTTONDOWN"
fi
check "a left click on the tray icon brings the window back" test -n "$(wait_window "$title" 10)"

# The arrival: the first tick of the 10-second timer at or after the chosen moment.
check "at the arrival the status line counts down" wait_status "Shutdown in $warn_seconds seconds..." 100
balloon="Shutdown will be initiated in $warn_seconds seconds.  Click here to abort"
check "and the balloon shows \"$balloon\"" wait_tooltip "$balloon" 10
countdown=$(wait_window "Power-off warning" 10)
check "the countdown window appears" test -n "$countdown"
keep_awake="SetThreadExecutionState flags=0x80000001"
released="SetThreadExecutionState flags=0x80000000"
power_off="ExitWindowsEx flags=0x15 reason=0x80000000"
recorded() { tr -d '\r' <"$record" 2>/dev/null | paste -sd '|' -; }

case "$ending" in
    shutdown)
        deadline=$((SECONDS + warn_seconds + 15))
        until grep -q ExitWindowsEx "$record" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
        check "with no click the power-off is requested: flags 0x15, reason 0x80000000, the computer kept awake" \
            test "$(recorded)" = "$keep_awake|$power_off"
        ;;
    countdown)
        eval "$(xdotool getwindowgeometry --shell "$countdown")"
        xdotool mousemove --window "$countdown" $((WIDTH * 36 / 200)) $((HEIGHT - 14 * 13 / 8)) click 1
        check "the countdown window's Abort aborts: \"Shutdown aborted as requested\"" \
            wait_status "Shutdown aborted as requested" 10
        check "and the countdown window goes" wait_no_window "Power-off warning" 10
        sleep $((warn_seconds + 3))
        check "no power-off follows, and the computer may sleep again" test "$(recorded)" = "$keep_awake|$released"
        probe post "$title" "$WM_ENDSESSION" 1
        check "the end of the session ends the program" wait_no_process Velquist.exe 15
        ;;
    sleep)
        probe post "Velquist power events" "$WM_POWERBROADCAST" "$PBT_APMSUSPEND"
        check "a sleep during the warning takes the countdown window down" wait_no_window "Power-off warning" 10
        sleep $((warn_seconds + 3))
        check "and nothing is powered off while asleep" test "$(recorded)" = "$keep_awake"
        woke=$SECONDS
        probe post "Velquist power events" "$WM_POWERBROADCAST" "$PBT_APMRESUMEAUTOMATIC"
        check "after waking the warning starts again" test -n "$(wait_window "Power-off warning" 10)"
        deadline=$((SECONDS + warn_seconds + 15))
        until grep -q ExitWindowsEx "$record" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
        check "and the power-off follows it, a whole warning after the wake" \
            test "$(recorded)" = "$keep_awake|$power_off" -a $((SECONDS - woke)) -ge "$warn_seconds"
        ;;
    abort)
        # Wine's notification area never reports a click on a balloon: the shell's callback is posted.
        tray_notify "$ID_BALLOON_MESSAGE" "$NIN_BALLOONUSERCLICK"
        check "a click on the balloon aborts: \"Shutdown aborted as requested\"" \
            wait_status "Shutdown aborted as requested" 10
        check "with the window on screen" is_on_screen "$title"
        sleep $((warn_seconds + 3))
        check "and no power-off follows, and the computer may sleep again" test "$(recorded)" = "$keep_awake|$released"
        # The session ends: the program ends as when its window is closed.
        probe post "$title" "$WM_ENDSESSION" 1
        check "the end of the session ends the program" wait_no_process Velquist.exe 15
        ;;
    *)
        echo "schedule-e2e: unknown ending $ending" >&2
        exit 2
        ;;
esac

finish
