#!/usr/bin/env bash
# Downloads a 200 MB file from a local nginx through DownloadFile and with curl, side by side, and prints
# the throughput of both and their ratio. Usage: bench/download/run.sh [runs]
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}

cmake --preset release -DVELQUIST_BENCH=ON >/dev/null
cmake --build --preset release -j 2 --target bench_download >/dev/null

work=$(mktemp -d /tmp/velquist-bench-XXXXXX)
cleanup() {
    [ -f "$work/nginx.pid" ] && kill "$(cat "$work/nginx.pid")" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/www/ftp/bin" "$work/out"
head -c 200000000 /dev/urandom >"$work/www/ftp/bin/Velquist"
chmod 711 "$work"
chmod -R a+rX "$work/www"  # nginx workers read as an unprivileged user
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<CONF
daemon on;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/body;
    proxy_temp_path $work/proxy;
    fastcgi_temp_path $work/fastcgi;
    uwsgi_temp_path $work/uwsgi;
    scgi_temp_path $work/scgi;
    default_type application/octet-stream;
    server { listen 127.0.0.1:$port; root $work/www; }
}
CONF
nginx -p "$work" -e "$work/error.log" -c "$work/nginx.conf"
for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
done

build/release/bin/bench_download "127.0.0.1:$port" 200000000 "$work/out" "$runs"
