#!/usr/bin/env bash
# Start-up time (exec to the main window mapped) and resident memory after 5 s idle, for Velquist and for
# kshutdown, a peer shutdown timer, taking turns run by run under one Xvfb. Prints the medians and the two ratios.
# Usage: bench/startup/run.sh [RUNS]   (as root it installs what is missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}

if [ "$(id -u)" -eq 0 ]; then
    tools/install-deps.sh bench
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_TESTS=OFF -DVELQUIST_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)" >/dev/null

work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

measure() { # name, run number, program...
    local name=$1 i=$2; shift 2
    local home="$work/home-$name-$i"
    mkdir -p "$home/run" && chmod 700 "$home/run"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" VELQUIST_UPDATE_HOST=127.0.0.1:9 QT_QPA_PLATFORM=xcb \
        dbus-run-session -- build/bench/bin/velquist_map_timer 5 "$@" >> "$work/$name.txt" 2>/dev/null || true
}
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }

# The two programs take turns, run by run, and the one that goes first swaps each round, so that a burst of load
# from elsewhere on a shared machine falls on both alike.
: > "$work/velquist.txt"
: > "$work/peer.txt"
for i in $(seq "$runs"); do
    if [ $((i % 2)) -eq 1 ]; then
        measure velquist "$i" build/bench/bin/Velquist
        measure peer "$i" kshutdown
    else
        measure peer "$i" kshutdown
        measure velquist "$i" build/bench/bin/Velquist
    fi
done

v_ms=$(cut -d' ' -f1 "$work/velquist.txt" | median); v_kb=$(cut -d' ' -f2 "$work/velquist.txt" | median)
p_ms=$(cut -d' ' -f1 "$work/peer.txt" | median); p_kb=$(cut -d' ' -f2 "$work/peer.txt" | median)
printf '%-10s %12s %14s\n' program "start ms" "resident KiB"
printf '%-10s %12s %14s\n' velquist "$v_ms" "$v_kb" kshutdown "$p_ms" "$p_kb"
awk -v a="$v_ms" -v b="$p_ms" -v c="$v_kb" -v d="$p_kb" \
    'BEGIN { printf "start-up ratio %.2f (target <= 0.30), memory ratio %.2f (target <= 0.35)\n", a/b, c/d }'
