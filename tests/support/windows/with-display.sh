#!/usr/bin/env bash
# Runs a command with a private X server (Xvfb) as its display, for Windows programs under Wine that open
# windows. The display is also handed on as VELQUIST_WINE_DISPLAY, which tools/wine-run.sh passes to Wine.
#   tests/support/windows/with-display.sh COMMAND [ARGS...]
set -euo pipefail

log=$(mktemp)
xvfb=
trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi; rm -f "$log"' EXIT

# Starts Xvfb and waits up to 30 s (a busy machine can be slow) for it to name its display; a server that
# ends before naming one is tried again, and what it said is shown if it never comes up.
number=
for attempt in 1 2 3; do
    exec {displayfd}<> <(:)
    # -noreset: a server that resets when its last client leaves refuses whoever connects just then.
    Xvfb -displayfd "$displayfd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$log" 2>&1 &
    xvfb=$!
    for _ in $(seq 300); do
        if read -r -t 0.1 number <&"$displayfd" && [ -n "$number" ]; then
            break
        fi
        number=
        kill -0 "$xvfb" 2>/dev/null || break
    done
    exec {displayfd}>&-
    [ -n "$number" ] && break
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=
    echo "with-display: Xvfb did not start (attempt $attempt):" >&2
    sed 's/^/  /' "$log" >&2
done
if [ -z "$number" ]; then
    exit 1
fi
export DISPLAY=":$number" VELQUIST_WINE_DISPLAY=":$number"
status=0
"$@" || status=$?
exit "$status"
