# Shared by the end-to-end scripts of the Windows program (sourced, not run). Set before sourcing:
#   prefix   the Wine prefix of the script, created and started here and stopped when the script ends
#   title    the application title, the main window's caption
#   probe    velquist_e2e_probe.exe, which reads control texts and posts tray callbacks
# Run under tests/support/windows/with-display.sh.
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
wine_run() { "$source_dir/tools/wine-run.sh" --prefix "$prefix" "$@"; }
export LC_ALL=C LANG=C
export DISPLAY=${VELQUIST_WINE_DISPLAY:?run under tests/support/windows/with-display.sh}

# The resource ids the checks use (res/windows/resource.h).
IDC_STATUS=1009
ID_TRAYICON_MESSAGE=0x401    # WM_TRAYNOTIFY, the icon's callback before the first balloon
ID_BALLOON_MESSAGE=0x8005    # WM_BALLOONNOTIFY, the callback from the first balloon on
WM_CLOSE=0x10
WM_ENDSESSION=0x16
WM_LBUTTONDOWN=0x201
NIN_BALLOONUSERCLICK=0x405
WM_POWERBROADCAST=0x218
PBT_APMSUSPEND=0x4
PBT_APMRESUMEAUTOMATIC=0x12

failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what [${SECONDS}s]"
    else
        echo "FAIL: $what [${SECONDS}s]"
        failures=$((failures + 1))
        echo "  windows on screen: $(xdotool search --onlyvisible --name . 2>/dev/null \
            | while read -r id; do xdotool getwindowname "$id" 2>/dev/null; done | paste -sd '|')"
    fi
}
finish() {
    [ "$failures" -eq 0 ] && echo PASS || echo "FAIL: $failures check(s)"
    exit "$((failures > 0))"
}

start_prefix() {
    wine_run --start
    trap 'wine_run --stop' EXIT
}

# Starts a Windows program in the background, in the prefix.
start_program() { wine_run "$@" >/dev/null 2>&1 & }

# The X window whose name is exactly $1, on screen, within $2 seconds (default 60); empty when none.
wait_window() {
    timeout "${2:-60}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 || true
}
# True when no window named exactly $1 is on screen within $2 seconds (default 30).
wait_no_window() {
    local deadline=$((SECONDS + ${2:-30}))
    while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.5
    done
}
is_on_screen() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# The program's private folder in the user's temporary folder (%TEMP%\velquist-<user SID>), as a Unix path.
# Wine gives its user one fixed SID.
temp_folder() {
    local windows base
    windows=$(wine_run cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
    base=$(wine_run winepath -u "$windows" 2>/dev/null | tr -d '\r')
    echo "${base%/}/velquist-S-1-5-21-0-0-0-1000"
}

probe() { wine_run "$probe" "$@" 2>/dev/null | tr -d '\r'; }
status_line() { probe text "$title" "$IDC_STATUS"; }
# True when the status line reads $1 within $2 seconds (default 30).
wait_status() {
    local deadline=$((SECONDS + ${2:-30}))
    until [ "$(status_line)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "  status line: \"$(status_line)\""; return 1; }
        sleep 1
    done
}
# True when the tree views of the window $1 hold at least $2 items within $3 seconds.
wait_tree_items() {
    local deadline=$((SECONDS + $3)) count
    while true; do
        count=$(probe treeitems "$1")
        [ "${count:-0}" -ge "$2" ] 2>/dev/null && return 0
        [ "$SECONDS" -lt "$deadline" ] || { echo "  tree items: ${count:-none}"; return 1; }
        sleep 1
    done
}
# True when a tooltip or balloon on screen reads exactly $1 within $2 seconds.
wait_tooltip() {
    local deadline=$((SECONDS + $2))
    until probe tooltips | grep -qxF "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "  tooltips on screen: $(probe tooltips | paste -sd '|')"; return 1; }
        sleep 0.5
    done
}
# True when no process of the file name $1 runs in the prefix within $2 seconds.
wait_no_process() {
    local deadline=$((SECONDS + $2))
    until [ "$(probe processes "$1")" = 0 ]; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.5
    done
}
# Posts a notification-area callback to the main window as the shell does: message, event.
tray_notify() { probe notify "$title" "$1" "$2"; }

# A dialog that opens by itself has no keyboard focus on a display without a window manager: a click on its
# top edge, where its message or caption lies, gives it the focus as a user's click would.
focus_window() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove --window "$1" $((WIDTH / 2)) 4 click 1
    sleep 0.5
}

# A value under the settings key, as `wine reg query` shows it ("REG_DWORD 0x2", "REG_SZ 7").
reg_value() {
    wine_run reg query 'HKCU\Software\Brellik\Velquist' /v "$1" 2>/dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { $1 = ""; sub(/^ +/, ""); print }'
}
reg_set() { wine_run reg add 'HKCU\Software\Brellik\Velquist' /v "$1" /t "$2" /d "$3" /f >/dev/null 2>&1; }

# Chooses an item of the main window's menu bar with the mouse and the keyboard, as a user does: a click on
# the popup's title (x in pixels from the window's left edge), then Down n times and Enter.
menu_item() {
    local window=$1 x=$2 downs=$3
    xdotool mousemove --window "$window" "$x" 9 click 1
    sleep 0.7
    for _ in $(seq "$downs"); do xdotool key Down; done
    xdotool key Return
}
