#!/usr/bin/env bash
# Starts (or stops) the Linux-side servers of the Windows platform tests, on 127.0.0.1 only:
#   nginx serving DIR/www, and squid as a forward proxy that demands basic authentication
#   (user "velquist", password "s3cret pass"). DIR/servers.txt then lists nginx=PORT, squid=PORT and www=DIR/www.
# Usage: servers.sh start DIR [nginx] | servers.sh stop DIR
#   with "nginx", the web server alone: servers.txt then lists nginx=PORT and www=DIR/www.
set -euo pipefail
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
only=${3:-}

free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1]); s.close()'
}

wait_port() {
    local port=$1
    for _ in $(seq 1 200); do
        if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

stop_pid() {
    local file=$1
    [ -f "$file" ] || return 0
    local pid
    pid=$(cat "$file" 2>/dev/null || true)
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        for _ in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$file"
}

stop_all() {
    stop_pid "$dir/nginx/nginx.pid"
    stop_pid "$dir/squid/squid.pid"
}

case "$action" in
    stop)
        stop_all
        exit 0
        ;;
    start) ;;
    *)
        echo "servers.sh: start or stop" >&2
        exit 2
        ;;
esac

stop_all
rm -rf "$dir"
mkdir -p "$dir/www" "$dir/nginx" "$dir/squid"
chmod 755 "$dir" "$dir/www"

nginx_port=$(free_port)
n="$dir/nginx"
cat >"$n/nginx.conf" <<CONF
daemon on;
master_process off;
worker_processes 1;
pid $n/nginx.pid;
error_log $n/error.log info;
events { worker_connections 64; }
http {
  log_format velquist '\$request_method "\$request_uri" \$server_protocol "\$http_user_agent" "\$http_cache_control" \$status';
  access_log $n/access.log velquist;
  client_body_temp_path $n/body;
  proxy_temp_path $n/proxy;
  fastcgi_temp_path $n/fastcgi;
  uwsgi_temp_path $n/uwsgi;
  scgi_temp_path $n/scgi;
  types { application/octet-stream bin exe; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$nginx_port;
    root $dir/www;
  }
}
CONF
nginx -p "$n" -e "$n/error.log" -c "$n/nginx.conf" </dev/null >"$n/stdout" 2>&1

if [ "$only" = nginx ]; then
    if ! wait_port "$nginx_port"; then
        echo "servers.sh: nginx did not start" >&2
        cat "$n/error.log" >&2 || true
        exit 1
    fi
    printf 'nginx=%s\nwww=%s\n' "$nginx_port" "$dir/www" >"$dir/servers.txt"
    echo "servers.sh: nginx on $nginx_port"
    exit 0
fi

squid_port=$(free_port)
s="$dir/squid"
htpasswd -bc "$s/passwd" velquist 's3cret pass' >/dev/null 2>&1
user_line=""
if [ "$(id -u)" -eq 0 ]; then
    user_line="cache_effective_user proxy"
fi
cat >"$s/squid.conf" <<CONF
http_port 127.0.0.1:$squid_port
pid_filename $s/squid.pid
access_log stdio:$s/access.log
cache_log $s/cache.log
cache_store_log none
coredump_dir $s
cache deny all
cache_mem 0 MB
shutdown_lifetime 0 seconds
visible_hostname velquist-test
$user_line
auth_param basic program /usr/lib/squid/basic_ncsa_auth $s/passwd
auth_param basic realm velquist-test
auth_param basic children 1 startup=1
acl authenticated proxy_auth REQUIRED
http_access allow authenticated
http_access deny all
CONF
if [ "$(id -u)" -eq 0 ]; then
    chown -R proxy:proxy "$s"
fi
squid -f "$s/squid.conf" </dev/null >/dev/null 2>&1

if ! wait_port "$nginx_port"; then
    echo "servers.sh: nginx did not start" >&2
    cat "$n/error.log" >&2 || true
    exit 1
fi
if ! wait_port "$squid_port"; then
    echo "servers.sh: squid did not start" >&2
    cat "$s/cache.log" >&2 || true
    exit 1
fi
printf 'nginx=%s\nsquid=%s\nwww=%s\n' "$nginx_port" "$squid_port" "$dir/www" >"$dir/servers.txt"
echo "servers.sh: nginx on $nginx_port, squid on $squid_port"
