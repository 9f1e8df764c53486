#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, keeping Wine away from $HOME and the desktop.
#   tools/wine-run.sh --prefix DIR program.exe [args...]   run a program (the test emulator)
#   tools/wine-run.sh --prefix DIR --start                  create the prefix and start its server
#   tools/wine-run.sh --prefix DIR --stop                   end the prefix's server and every program in it
# The server and Wine's own services are started with all standard streams on /dev/null: started from a
# test, they would hold the test runner's output pipe open after the test has ended.
set -euo pipefail

prefix=${WINEPREFIX:-}
if [ "${1:-}" = --prefix ]; then
    prefix=$2
    shift 2
fi
if [ -z "$prefix" ]; then
    echo "wine-run: no prefix (give --prefix DIR or set WINEPREFIX)" >&2
    exit 2
fi
mkdir -p "$prefix"
WINEPREFIX=$(cd "$prefix" && pwd)
export WINEPREFIX
export WINEDEBUG=${VELQUIST_WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$WINEPREFIX/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$WINEPREFIX/run" XDG_DESKTOP_DIR="$HOME/Desktop"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# Windows programs get an X display only when asked for one; the unit and platform tests need none.
if [ -n "${VELQUIST_WINE_DISPLAY:-}" ]; then
    export DISPLAY=$VELQUIST_WINE_DISPLAY
else
    unset DISPLAY
fi
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
# The tests choose their proxies themselves (Wine would take these as the system's proxy).
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY no_proxy NO_PROXY all_proxy ALL_PROXY

start_server() {
    # The lock's descriptor is closed for every program started here: Wine's server would hold it for ever.
    exec 9>"$WINEPREFIX/.wine-run.lock"
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wine wineboot --init </dev/null >/dev/null 2>&1 9>&- || true
    fi
    local rc=0
    wineserver -p </dev/null >/dev/null 2>&1 9>&- || rc=$?
    # 0: a new server started, whose services wineboot brings up; 2: one already runs for this prefix.
    if [ "$rc" -eq 0 ]; then
        wine wineboot </dev/null >/dev/null 2>&1 9>&- || true
    elif [ "$rc" -ne 2 ]; then
        echo "wine-run: wineserver could not be started for $WINEPREFIX" >&2
        exit 1
    fi
    exec 9>&-
}

case "${1:-}" in
    "")
        echo "wine-run: no program given" >&2
        exit 2
        ;;
    --start)
        start_server
        ;;
    --stop)
        wineserver -k </dev/null >/dev/null 2>&1 || true
        wineserver -w </dev/null >/dev/null 2>&1 || true
        ;;
    *)
        start_server
        exec wine "$@"
        ;;
esac
