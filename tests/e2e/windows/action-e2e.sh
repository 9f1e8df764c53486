#!/usr/bin/env bash
# The actions and the command line of the Windows program under Wine, with the tests' build that records each
# last step in VELQUIST_POWEROFF_RECORD instead of making it: a schedule from the command line with the warning
# off ends in ExitWindowsEx with EWX_REBOOT, in SetSuspendState, in LockWorkStation; --help and wrong input
# answer on the console that started the program.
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
    check "--action $action ends in: $expected" test "$(tr -d '\r' <"$record" 2>/dev/null)" = "$expected"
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

finish
