#!/usr/bin/env bash
# Builds Velquist (release) and starts it on the current desktop. Installs what is missing first (as root).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
    tools/install-deps.sh run
fi
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
exec build/release/bin/Velquist "$@"
