#!/usr/bin/env bash
# The actions and the command line of the Windows program under Wine, with the tests' build that records each
# last step in VELQUIST_POWEROFF_RECORD instead of making it: a schedule from the command line with the warning
# off ends in ExitWindowsEx with EWX_REBOOT, in SetSuspendState, in LockWorkStation; --help and wrong input
# answer on the console that started the program; a later start run from Wine's console hands --status and
# --cancel to the running copy, and a plain one brings its window forward.
#   tests/e2e/windows/action-e2e.sh PREFIX velquist_recording_program.exe "APPLICATION TITLE" velquist_e2e_probe.exe
set -euo pipefail

prefix=$1
build=$(realpath "$2")
title=$3
probe=$(realpath "$4")
source "$(dirname "$0")/e2e-lib.sh"
export VELQUIST_UPDATE_HOST=127.0.0.1:9

start_prefix
program="$prefix/drive_c/velquist-e2e/Velquist.exe"
mkdir -p "$(dirname "$program")"
cp "$build" "$program"
record="$prefix/poweroff-record.txt"
export VELQUIST_POWEROFF_RECORD="Z:$record"
reg_set CheckWarn REG_DWORD 1
# A prefix kept from an earlier run keeps its settings: closing programs starts at its default again.
wine_run reg delete 'HKCU\Software\Brellik\Velquist' /v ClosePrograms /f >/dev/null 2>&1 || true
# The record holds the actions alone: keeping the computer awake (checked by schedule-e2e.sh) is off here.
reg_set KeepAwake REG_DWORD 1

# Each action: started from the command line, the first tick asks the system. (Whether the window goes to its
# icon depends here on Wine's notification area being up yet; the Linux end-to-end tests check it.)
for case in "restart|ExitWindowsEx flags=0x16 reason=0x80000000" "lock|LockWorkStation" \
    "logoff|ExitWindowsEx flags=0x14 reason=0x80000000"; do
    action=${case%%|*}
    expected=${case#*|}
    rm -f "$record"
    start_program "$program" --in 0s --action "$action"
    deadline=$((SECONDS + 90))
    until [ -s "$record" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
    got=$(tr -d '\r' <"$record" 2>/dev/null | paste -sd '|' || true)
    check "--action $action ends in: $expected [$got]" test "$got" = "$expected"
    probe post "$title" "$WM_ENDSESSION" 1 || true
    wait_no_process Velquist.exe 15 || true
done

# Sleep goes to SetSuspendState where GetPwrCapabilities offers it; a prefix that offers none refuses it at the
# start, with the reason, on the console.
rm -f "$record"
wine_run "$program" --in 0s --action sleep >"$prefix/sleep.out" 2>"$prefix/sleep.err" &
deadline=$((SECONDS + 90))
until [ -s "$record" ] || grep -q "not available" "$prefix/sleep.err" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do
    sleep 0.5
done
if [ -s "$record" ]; then
    check "--action sleep ends in: SetSuspendState hibernate=0" \
        test "$(tr -d '\r' <"$record")" = "SetSuspendState hibernate=0"
else
    check "--action sleep is refused where the system cannot sleep" \
        grep -qx "Velquist: Sleep is not available: This computer cannot sleep." <(tr -d '\r' <"$prefix/sleep.err")
fi
probe post "$title" "$WM_ENDSESSION" 1 || true
wait_no_process Velquist.exe 15 || true

# Without closing programs the restart waits for programs that answer: EWX_FORCEIFHUNG alone.
reg_set ClosePrograms REG_DWORD 1
rm -f "$record"
start_program "$program" --in 0s --action restart
deadline=$((SECONDS + 90))
until [ -s "$record" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
check "without closing programs: flags 0x12" \
    test "$(tr -d '\r' <"$record" 2>/dev/null)" = "ExitWindowsEx flags=0x12 reason=0x80000000"
probe post "$title" "$WM_ENDSESSION" 1 || true
wait_no_process Velquist.exe 15 || true

# The console: --help and a wrong duration, read from the console Wine gives the program.
help=$(wine_run "$program" --help 2>/dev/null | tr -d '\r' | head -n 1 || true)
check "--help prints the usage" test "$help" = "Usage: Velquist [option...]"
wrong=$(wine_run "$program" --in soon 2>&1 >/dev/null | tr -d '\r' | grep Velquist || true)
check "wrong input gets one line on standard error" \
    test "$wrong" = "Velquist: --in 'soon' is no duration: use 90m, 45s, 2h or 1h30m (at most 366 days)"

# One copy per user: a later start, run from Wine's console (cmd), hands its command to the running copy.
console() { wine_run cmd /c 'C:\velquist-e2e\Velquist.exe' "$@" </dev/null 2>&1 | tr -d '\r'; }
rm -f "$record"
start_program "$program" --in 1m --action restart
started=$SECONDS
check "the running copy's schedule starts" wait_status "Restart scheduled for specified time." 60
rc=0
out=$(console --status) || rc=$?
check "--status prints the action, the moment and the time left, exit code 0 [$out, $rc]" \
    eval '[ "$rc" = 0 ] && [[ "$out" =~ ^Restart\ at\ [0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}:[0-9]{2},\ in\ ([0-9]+m)?[0-9]+s\.$ ]]'
# (The window is on screen already when Wine's notification area was not up for the icon.)
hidden=yes
is_on_screen "$title" && hidden=no
rc=0
wine_run "$program" >/dev/null 2>&1 || rc=$?
check "a plain second start ends at once with exit code 0 [$rc]" test "$rc" = 0
check "and the running copy's window is on screen (hidden before: $hidden)" test -n "$(wait_window "$title" 15)"
check "one copy runs" test "$(probe processes Velquist.exe)" = 1
rc=0
out=$(console --cancel) || rc=$?
check "--cancel stops the schedule [$out, $rc]" test "$rc/$out" = "0/Restart timer stopped as requested."
rc=0
out=$(console --status) || rc=$?
check "then --status prints \"No schedule.\" with exit code 1 [$out, $rc]" test "$rc/$out" = "1/No schedule."
# Past the moment and the first tick after it: nothing was asked of the system.
sleep $((started + 75 - SECONDS > 0 ? started + 75 - SECONDS : 0))
check "no action follows the cancel" test ! -s "$record"
probe post "$title" "$WM_ENDSESSION" 1 || true
wait_no_process Velquist.exe 15 || true

finish
