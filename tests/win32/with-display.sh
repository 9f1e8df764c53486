#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb) as its display, for Windows programs under Wine that open
# windows. The display is also handed on as VELQUIST_WINE_DISPLAY, which tools/wine-run.sh passes to Wine.
#   tests/win32/with-display.sh COMMAND [ARGS...]
set -euo pipefail

# Up to 30 s for the server to name its display: a busy machine can be slow to start it.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true' EXIT
number=
for _ in $(seq 300); do
    if read -r -t 0.1 number <&"$displayfd" && [ -n "$number" ]; then
        break
    fi
done
if [ -z "$number" ]; then
    echo "with-display: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$number" VELQUIST_WINE_DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
