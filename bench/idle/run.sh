#!/usr/bin/env bash
# Wake-ups while a schedule waits, and lateness at the moment.
#  1. Velquist with a schedule an hour ahead (`--in 1h`) and kshutdown with its own timer an hour ahead run side
#     by side under one Xvfb for SECONDS seconds; the context switches of all their threads
#     (/proc/<pid>/task/*/status) over that time give each one's wake-ups a minute.
#  2. Velquist acts on a moment RUNS times with the warning off: the time from the moment to python3-dbusmock's
#     logind seeing the power-off request, as the median and the worst of the runs.
# Nothing is powered off: both programs talk to a private system bus where only the mock answers.
# Usage: bench/idle/run.sh [SECONDS] [RUNS]   (as root it installs what is missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-120}
runs=${2:-5}

if [ "$(id -u)" -eq 0 ]; then
    tools/install-deps.sh bench
fi
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELQUIST_TESTS=OFF -DVELQUIST_BENCH=ON >/dev/null
cmake --build build/bench -j "$(nproc)" >/dev/null
program=$PWD/build/bench/bin/Velquist

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp -noreset 5>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")"

# A private bus stands in for the system bus, with the mock's logind on it.
dbus-daemon --session --fork --print-address=6 --print-pid=7 6>"$work/system-bus" 7>"$work/system-bus.pid"
pids+=("$(cat "$work/system-bus.pid")")
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$work/system-bus")
/usr/bin/python3 -m dbusmock --system -t logind -l "$work/logind.log" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 200); do
    gdbus call --system --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.freedesktop.login1 2>/dev/null | grep -q true && break
    sleep 0.05
done

home_for() { # name: a fresh home with the warning off
    local home="$work/home-$1"
    mkdir -p "$home/run" "$home/.config/Brellik" && chmod 700 "$home/run"
    printf '[General]\nCheckWarn=0\n' >"$home/.config/Brellik/Velquist.conf"
    echo "$home"
}
in_home() { # home, command...
    local home=$1; shift
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/.local/share" \
        XDG_CACHE_HOME="$home/.cache" VELQUIST_UPDATE_HOST=127.0.0.1:9 QT_QPA_PLATFORM=xcb "$@"
}
switches() { # pid: the context switches of all its threads so far
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {n += $2} END {print n + 0}'
}

# 1. Wake-ups while waiting.
vhome=$(home_for velquist)
phome=$(home_for peer)
in_home "$vhome" dbus-run-session -- "$program" --in 1h >/dev/null 2>&1 &
vsession=$!
pids+=($vsession)
in_home "$phome" dbus-run-session -- kshutdown --hide-ui --halt 1h >/dev/null 2>&1 &
psession=$!
pids+=($psession)
sleep 10 # both settle after their start
vpid=$(pgrep -n -P "$vsession" -x Velquist || pgrep -n -f "^$program --in 1h" || true)
ppid=$(pgrep -n -f '^kshutdown --hide-ui' || true)
if [ -z "$vpid" ] || [ -z "$ppid" ]; then
    echo "idle: a program did not start (velquist: ${vpid:-none}, kshutdown: ${ppid:-none})" >&2
    exit 1
fi
v0=$(switches "$vpid"); p0=$(switches "$ppid")
sleep "$seconds"
v1=$(switches "$vpid"); p1=$(switches "$ppid")
kill "$vsession" "$psession" "$vpid" "$ppid" 2>/dev/null || true

printf '%-10s %18s\n' program "wake-ups a minute"
awk -v a=$((v1 - v0)) -v b=$((p1 - p0)) -v s="$seconds" \
    'BEGIN { printf "%-10s %18.1f\n%-10s %18.1f\n", "velquist", a * 60 / s, "kshutdown", b * 60 / s }'

# 2. Lateness at the moment: each run schedules a power-off a few seconds ahead; the running copy's --status
# names the moment to the second.
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print a[(NR+1)/2]; else print (a[NR/2]+a[NR/2+1])/2}'; }
cat >"$work/late.sh" <<'EOS'
#!/usr/bin/env bash
"$1" --in 5s >/dev/null 2>&1 &
for _ in $(seq 100); do
    line=$("$1" --status 2>/dev/null) && break
    sleep 0.05
done
date -d "$(sed -n 's/^.* at \([0-9-]* [0-9:]*\),.*$/\1/p' <<<"$line")" +%s >"$2"
wait
EOS
chmod +x "$work/late.sh"
: >"$work/late.txt"
for i in $(seq "$runs"); do
    home=$(home_for "late-$i")
    : >"$work/logind.log"
    in_home "$home" dbus-run-session -- "$work/late.sh" "$program" "$work/moment" &
    run=$!
    for _ in $(seq 400); do grep -q ' PowerOff' "$work/logind.log" && break; sleep 0.05; done
    pkill -f "^$program --in 5s" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
    [ -s "$work/moment" ] || continue
    awk -v m="$(cat "$work/moment")" '$2 == "PowerOff" {printf "%.3f\n", $1 - m; exit}' "$work/logind.log" \
        >>"$work/late.txt"
done
if [ -s "$work/late.txt" ]; then
    printf 'lateness at the moment: median %s s, worst %s s (%s runs)\n' "$(median <"$work/late.txt")" \
        "$(sort -n "$work/late.txt" | tail -n1)" "$(wc -l <"$work/late.txt")"
else
    echo "lateness at the moment: no power-off request was seen"
fi
