#!/usr/bin/env bash
# Takes the pictures of the installer's and the uninstaller's pages for docs/, under Wine in a private prefix
# with a private X display: the folder page, the finish page, the uninstaller's confirmation and its question
# about the settings.
#   tools/installer-screenshots.sh build/windows-release/bin/VelquistSetup-<version>.exe [OUT_FOLDER]
# Needs xdotool and ImageMagick's import (tools/install-deps.sh test windows).
set -euo pipefail
if [ -z "${VELQUIST_WINE_DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../tests/support/windows/with-display.sh" "$0" "$@"
fi
setup=$(realpath "$1")
out=$(realpath "${2:-$(dirname "$0")/../docs}")
work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-shots.XXXXXX")
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$work/home" DISPLAY=$VELQUIST_WINE_DISPLAY VELQUIST_UPDATE_HOST=127.0.0.1:9
mkdir -p "$HOME"
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

wineboot --init >/dev/null 2>&1
wineserver -w
# NSIS ends its captions with a blank.
window() { timeout 120 xdotool search --sync --onlyvisible --name "^$1 *\$" 2>/dev/null | head -n 1; }
# Without a window manager a click gives the focus (xdotool cannot activate a window then).
keys() { # window, keys...
    local w=$1 X Y WIDTH HEIGHT SCREEN WINDOW
    shift
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove --window "$w" $((WIDTH / 2)) 4 click 1
    sleep 0.5
    xdotool key "$@"
}
shot() { # window, file
    sleep 1.5
    import -window "$1" "$out/$2"
    echo "installer-screenshots: $out/$2"
}

wine "$setup" >/dev/null 2>&1 &
w=$(window "Velquist Setup")
shot "$w" installer-folder.png
keys "$w" Return # Install
sleep 4
shot "$w" installer-finish.png
keys "$w" space Return # the program is not started
wineserver -w

user=$(wine cmd /c 'echo %USERNAME%' 2>/dev/null | tr -d '\r')
wine "C:\\users\\$user\\AppData\\Local\\Programs\\Velquist\\Uninstall.exe" >/dev/null 2>&1 &
w=$(window "Velquist Uninstall")
shot "$w" uninstaller-confirm.png
keys "$w" Return # Uninstall
sleep 3
question=$(xdotool search --onlyvisible --name "^Velquist Uninstall *\$" 2>/dev/null | tail -n 1)
shot "$question" uninstaller-settings.png
keys "$question" Return
wineserver -w
