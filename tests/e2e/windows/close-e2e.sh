#!/usr/bin/env bash
# The program ends within a second of being closed, or of the end of the session, while its update check
# waits on a server that trickles its headers and never finishes them.
#   tests/e2e/windows/close-e2e.sh PREFIX Velquist.exe "APPLICATION TITLE" velquist_e2e_probe.exe
# Run it under tests/support/windows/with-display.sh.
set -euo pipefail

prefix=$1
program=$(realpath "$2")
title=$3
probe=$(realpath "$4")
source "$(dirname "$0")/e2e-lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-close-e2e.XXXXXX")
python3 "$(dirname "$0")/trickle-server.py" "$work" &
server=$!
cleanup() {
    wine_run --stop
    kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
within_a_second() { [[ $1 =~ ^[0-9]+$ ]] && [ "$1" -lt 1000 ]; }
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
export VELQUIST_UPDATE_HOST=127.0.0.1:$(cat "$work/port")
wine_run --start
# Unmanaged windows: with no window manager on the private display, Wine would wait two seconds for each
# window's withdrawal that never comes, and that wait would be measured instead of the program's end.
wine_run reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
# A prefix made just now reads it only once its server has started again.
wine_run --stop
wine_run --start

# One start for each way to end: the window's close box (WM_CLOSE), and the end of the session.
for ending in "WM_CLOSE $WM_CLOSE 0" "WM_ENDSESSION $WM_ENDSESSION 1"; do
    read -r name message wparam <<<"$ending"
    : >"$work/requests"
    start_program "$program"
    window=$(wait_window "$title" 120)
    check "$name: the main window maps" test -n "$window"
    [ -n "$window" ] || finish
    # The update check asks for the version file shortly after the window opens; the headers then trickle.
    deadline=$((SECONDS + 30))
    until [ -s "$work/requests" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.2; done
    check "$name: the update check asks the trickling server for the version file" \
        grep -q '^GET .*velquist\.ver' "$work/requests"
    sleep 1
    took=$(probe endtime "$title" "$message" "$wparam")
    echo "  ended ${took:-?} ms after $name"
    check "$name: the program ends within a second, the check still waiting" within_a_second "$took"
    wait_no_process "$(basename "$program")" 15 || true
done

finish
