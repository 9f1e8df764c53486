#!/usr/bin/env bash
# No DLL planted beside the program, or in the folder it is started in, is loaded: the program runs from a
# folder that holds copies of a marking DLL under the names of the system DLLs it uses that are not KnownDLLs,
# opens its window (the common controls are used by then), checks for an update (WinINet), and is closed.
# Wine takes its own builtin DLLs first by default; here the program is told to prefer DLLs found on the search
# path, as Windows does. VERSION is not planted: Wine's own GDI32 imports it, and would then take it from
# beside the program (on Windows GDI32 and what it imports are KnownDLLs).
#   tests/e2e/windows/planted-dlls-e2e.sh PREFIX Velquist.exe "APPLICATION TITLE" velquist_e2e_probe.exe PLANTED.dll
# Run it under tests/support/windows/with-display.sh.
set -euo pipefail

prefix=$1
program=$(realpath "$2")
title=$3
probe=$(realpath "$4")
planted=$(realpath "$5")
source "$(dirname "$0")/e2e-lib.sh"
export VELQUIST_UPDATE_HOST=127.0.0.1:9

work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-planted-e2e.XXXXXX")
trap 'wine_run --stop; rm -rf "$work"' EXIT
wine_run --start
names="wininet crypt32 powrprof comctl32"
for name in $names; do
    cp "$planted" "$work/$name.dll"
    for user in Velquist.exe rundll32.exe; do
        wine_run reg add "HKCU\\Software\\Wine\\AppDefaults\\$user\\DllOverrides" /v "$name" /t REG_SZ \
            /d native,builtin /f >/dev/null 2>&1
    done
done
cp "$program" "$work/Velquist.exe"
# The marking DLL works: loaded by its path, it leaves its mark.
wine_run rundll32 "$(wine_run winepath -w "$work/wininet.dll" 2>/dev/null | tr -d '\r')",Mark >/dev/null 2>&1 || true
check "a planted DLL that is loaded leaves its mark" test -e "$work/wininet.dll.loaded"
rm -f "$work"/*.loaded

(cd "$work" && start_program "$work/Velquist.exe")
window=$(wait_window "$title" 120)
check "the program starts beside the planted DLLs and opens its window" test -n "$window"
sleep 3 # the update check, 200 ms after the window opens
if [ -n "$window" ]; then
    probe post "$title" "$WM_CLOSE" || true
    wait_no_process Velquist.exe 15 || true
fi
for name in $names; do
    check "the planted $name.dll was not loaded" test ! -e "$work/$name.dll.loaded"
done

finish
