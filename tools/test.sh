#!/usr/bin/env bash
# Builds Velquist and runs every test: the dev build, then the address/undefined sanitizer build.
# Installs what is missing first (as root). Tests start their own X servers, buses and web servers.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -eq 0 ]; then
    tools/install-deps.sh test
fi

jobs=$(nproc)
# The program builds that the end-to-end tests install and update keep to this count too.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
status=0
for preset in dev asan; do
    echo "== $preset =="
    cmake --preset "$preset" -DVELQUIST_WERROR=ON >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" --timeout 300 || status=1
done
exit $status
