#!/usr/bin/env bash
# The per-user installer under Wine, in a private prefix: a silent install puts the program, its help and the
# uninstaller into %LOCALAPPDATA%\Programs\Velquist with a Start-menu entry and an entry in the list of
# installed programs, and the installed program starts; an install over a running copy asks to close it (a
# silent one stops and changes nothing); an upgrade keeps the settings; a folder outside the user's profile and
# a folder with another program's Uninstall.exe are refused; a silent uninstall removes exactly the files that
# the installer and the updater made (beside the program and in the temporary folder) and keeps the settings;
# /REMOVESETTINGS removes those too.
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
exit_code() { # a Windows program's exit code, expected, arguments...
    local expected=$1 code=0
    shift
    wine "$@" >/dev/null 2>&1 || code=$?
    wineserver -w
    [ "$code" -eq "$expected" ] || { echo "  exit code $code"; return 1; }
}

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
    # The question to close it is answered No by a silent install, which stops and leaves the copy running.
    still_running() { xdotool search --onlyvisible --name "^${title}\$" >/dev/null 2>&1; }
    check "a silent install over the running copy stops (exit code 3)" \
        bash -c "code=0; wine '$setup' /S >/dev/null 2>&1 || code=\$?; [ \$code -eq 3 ]"
    check "and leaves the copy running" still_running
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w
fi

wine reg add 'HKCU\Software\Brellik\Velquist' /v EditWarn /d 30 /f >/dev/null 2>&1
run "$setup" /S
check "an upgrade keeps the settings" reg_has 'HKCU\Software\Brellik\Velquist'
check "and the installation" test -f "$folder/Velquist.exe"

# Folders that are not the user's own, or that hold another program's uninstaller, are refused.
shared="$WINEPREFIX/drive_c/Shared/Velquist"
check "a folder outside the user's profile is refused" exit_code 2 "$setup" /S '/D=C:\Shared\Velquist'
check "and nothing is put there" test ! -e "$shared"
# The folder is compared once its ".." and "." are resolved, and at a folder boundary.
public="$WINEPREFIX/drive_c/Public/VelquistB"
check "a folder that climbs out of the profile with .. is refused" \
    exit_code 2 "$setup" /S "/D=C:\\users\\$user\\..\\..\\Public\\VelquistB"
check "the same through ." exit_code 2 "$setup" /S "/D=C:\\users\\$user\\.\\..\\..\\Public\\VelquistB"
check "and nothing is put there" test ! -e "$public"
beside="$WINEPREFIX/drive_c/users/${user}X/Velquist"
check "a folder whose name only begins with the profile's is refused" \
    exit_code 2 "$setup" /S "/D=C:\\users\\${user}X\\Velquist"
check "and nothing is put there" test ! -e "$beside"
inside="$profile/Apps/Velquist"
check "a folder that stays inside the profile after .. is taken" \
    exit_code 0 "$setup" /S "/D=C:\\users\\$user\\Documents\\..\\Apps\\Velquist"
check "and the program is put there" test -f "$inside/Velquist.exe"
check "under its canonical name" bash -c "wine reg query '$uninstall_key' /v InstallLocation 2>/dev/null | tr -d '\\r' | grep -q 'users.$user.Apps.Velquist\$'"
run "$inside/Uninstall.exe" /S
run "$setup" /S
foreign="$profile/Tools"
mkdir -p "$foreign"
printf 'another program' >"$foreign/Uninstall.exe"
check "a folder with another program's Uninstall.exe is refused" \
    exit_code 2 "$setup" /S "/D=C:\\users\\$user\\Tools"
check "which is kept as it was" test "$(cat "$foreign/Uninstall.exe")" = 'another program'
check "and nothing is put beside it" test ! -e "$foreign/Velquist.exe"

# What the updater leaves (the previous build, a staged copy) and what the program keeps in the temporary folder
# go; files of the same stem that Velquist did not make stay.
temp=$(wine winepath -u "$(wine cmd /c 'echo %TEMP%' 2>/dev/null | tr -d '\r')" 2>/dev/null | tr -d '\r')
temp=${temp%/}
# The program's own folder there is named by the user's SID (Wine's user has a fixed one).
own=$temp/velquist-S-1-5-21-0-0-0-1000
mkdir -p "$own"
for name in .Velquist.exe.previous .Velquist.exe.new-a1b2c3d4 Velquist.exe.notes; do
    printf x >"$folder/$name"
done
for name in VelquistDownload.exe VelquistDownload.exe.minisig Velquist.log Velquistold.log Velquist-notes.txt; do
    printf x >"$temp/$name"
    printf x >"$own/$name"
done
run "$uninstaller" /S
check "a silent uninstall removes the program" test ! -e "$folder/Velquist.exe"
check "and what the updater left beside it" test ! -e "$folder/.Velquist.exe.previous" -a ! -e "$folder/.Velquist.exe.new-a1b2c3d4"
check "but not a file it did not make" test -e "$folder/Velquist.exe.notes"
removed_temp() {
    for dir in "$temp" "$own"; do
        for name in VelquistDownload.exe VelquistDownload.exe.minisig Velquist.log Velquistold.log; do
            [ ! -e "$dir/$name" ] || { echo "  $dir/$name is left"; return 1; }
        done
        [ -e "$dir/Velquist-notes.txt" ] || { echo "  $dir/Velquist-notes.txt was removed"; return 1; }
    done
}
check "and the download, its signature and the logs in the temporary folder, nothing else" removed_temp
rm -f "$folder/Velquist.exe.notes"
run "$setup" /S
run "$uninstaller" /S
check "an emptied folder goes too" test ! -e "$folder"
check "and the Start-menu entry" test ! -e "$shortcut"
check "and the entry in the list of installed programs" bash -c "! wine reg query '$uninstall_key' >/dev/null 2>&1"
check "and keeps the settings" reg_has 'HKCU\Software\Brellik\Velquist'

run "$setup" /S
run "$uninstaller" /S /REMOVESETTINGS
check "/REMOVESETTINGS removes the program" test ! -e "$folder/Velquist.exe"
check "and the settings" bash -c "! wine reg query 'HKCU\\Software\\Brellik' >/dev/null 2>&1"

[ "$failures" -eq 0 ] && echo PASS || echo "FAIL: $failures check(s)"
exit "$((failures > 0))"
