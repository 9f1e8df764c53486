#!/usr/bin/env bash
# The per-user installer under Wine, in a private prefix: a silent install puts the program, its help and the
# uninstaller into %LOCALAPPDATA%\Programs\Velquist with a Start-menu entry and an entry in the list of
# installed programs, and the installed program starts; a silent uninstall removes them and keeps the
# settings; /REMOVESETTINGS removes those too.
#   tests/e2e/windows/installer-test.sh SETUP.EXE "APPLICATION TITLE"
# Run it under tests/support/windows/with-display.sh (without a display the program's start is not checked).
set -euo pipefail

setup=$(realpath "$1")
title=${2:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-installer.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$work/home"
mkdir -p "$HOME"
unset WAYLAND_DISPLAY
if [ -n "${VELQUIST_WINE_DISPLAY:-}" ]; then
    export DISPLAY=$VELQUIST_WINE_DISPLAY
else
    unset DISPLAY
fi
# No update check against the real server.
export VELQUIST_UPDATE_HOST=127.0.0.1:9
cleanup() {
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}
run() { # a Windows program; waits for every process it started
    wine "$@" >/dev/null 2>&1 || true
    wineserver -w
}
reg_has() { wine reg query "$1" >/dev/null 2>&1; }

wineboot --init >/dev/null 2>&1
wineserver -w
user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
profile="$WINEPREFIX/drive_c/users/$user"
folder="$profile/AppData/Local/Programs/Velquist"
shortcut="$profile/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Velquist.lnk"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist'
uninstaller="C:\\users\\$user\\AppData\\Local\\Programs\\Velquist\\Uninstall.exe"

run "$setup" /S
check "the program is installed in the user's programs folder" test -f "$folder/Velquist.exe"
check "the help file lies beside it" test -f "$folder/Velquist.chm"
check "the uninstaller lies beside it" test -f "$folder/Uninstall.exe"
check "a Start-menu entry" test -f "$shortcut"
check "an entry in the list of installed programs" reg_has "$uninstall_key"

if [ -n "${DISPLAY:-}" ] && [ -n "$title" ]; then
    wine "$folder/Velquist.exe" >/dev/null 2>&1 &
    window=$(timeout 120 xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    check "the installed program starts with its window" test -n "$window"
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
fi

wine reg add 'HKCU\Software\Brellik\Velquist' /v EditWarn /d 30 /f >/dev/null 2>&1
run "$uninstaller" /S
check "a silent uninstall removes the program" test ! -e "$folder/Velquist.exe"
check "and its folder" test ! -e "$folder"
check "and the Start-menu entry" test ! -e "$shortcut"
check "and the entry in the list of installed programs" bash -c "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "and keeps the settings" reg_has 'HKCU\Software\Brellik\Velquist'

run "$setup" /S
run "$uninstaller" /S /REMOVESETTINGS
check "/REMOVESETTINGS removes the program" test ! -e "$folder/Velquist.exe"
check "and the settings" bash -c "! wine reg query 'HKCU\\Software\\Brellik' >/dev/null 2>&1"

[ "$failures" -eq 0 ] && echo PASS || echo "FAIL: $failures check(s)"
exit "$((failures > 0))"
