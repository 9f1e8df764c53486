#!/usr/bin/env bash
# The hand-over: the time from exec to the end of a later start that hands its command to the running copy
# (--status, which needs no display, and --in 90m --action restart, which starts as the window would). One copy
# runs under its own Xvfb and session bus; each command runs RUNS times. Prints the medians (target < 300 ms).
# Usage: bench/handover/run.sh [RUNS]   (VELQUIST_BENCH_PROGRAM: a built program instead of the release build)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-15}

program=${VELQUIST_BENCH_PROGRAM:-}
if [ -z "$program" ]; then
    if [ "$(id -u)" -eq 0 ]; then
        tools/install-deps.sh bench
    fi
    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_TESTS=OFF -DVELQUIST_BENCH=ON >/dev/null
    cmake --build build/bench -j "$(nproc)" --target Velquist >/dev/null
    program=build/bench/bin/Velquist
fi
program=$(realpath "$program")

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"
mkdir -p "$work/home/run" && chmod 700 "$work/home/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home/run" \
    VELQUIST_UPDATE_HOST=127.0.0.1:9 QT_QPA_PLATFORM=xcb

median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

PROGRAM=$program RUNS=$runs WORK=$work dbus-run-session -- bash -c '
    "$PROGRAM" >/dev/null 2>&1 &
    first=$!
    for _ in $(seq 200); do
        gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
            --method org.freedesktop.DBus.NameHasOwner com.brellik.Velquist 2>/dev/null | grep -q true && break
        sleep 0.05
    done
    sleep 1
    time_ms() { local start end; start=$(date +%s%N); "$@" >/dev/null 2>&1 || true; end=$(date +%s%N); echo $(((end - start) / 1000000)); }
    for _ in $(seq "$RUNS"); do
        time_ms "$PROGRAM" --status >> "$WORK/status.txt"
        time_ms "$PROGRAM" --in 90m --action restart >> "$WORK/start.txt"
    done
    "$PROGRAM" --cancel >/dev/null 2>&1 || true
    kill $first; wait $first || true'

printf '%-36s %s\n' "hand-over" "median ms"
printf '%-36s %s\n' "--status (no display needed)" "$(median < "$work/status.txt")"
printf '%-36s %s\n' "--in 90m --action restart" "$(median < "$work/start.txt")"
