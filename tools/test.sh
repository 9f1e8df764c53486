#!/usr/bin/env bash
# Builds Velquist and runs every test: the dev build, the address/undefined sanitizer build, the Debian package
# (built from the release preset, checked by lintian, installed, started and removed; as root only), then the
# Windows cross builds: the 64-bit debug build with the unit and platform tests under Wine in a private prefix,
# the 64-bit release build (what the installer packs) with the program's end-to-end tests and the installer
# under Wine, and the 32-bit build.
# Installs what is missing first (as root). Tests start their own X servers, buses and web servers.
# VELQUIST_SKIP_WINDOWS=1 leaves the Windows builds out, VELQUIST_SKIP_PACKAGE=1 the Debian package.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=1
[ "${VELQUIST_SKIP_WINDOWS:-0}" = 1 ] && windows=0

if [ "$(id -u)" -eq 0 ]; then
    tools/install-deps.sh test package
    [ $windows -eq 1 ] && tools/install-deps.sh windows
fi

# Builds go through ccache when it is there (CMakeLists.txt); paths below the checkout count as relative, so
# another clone of the tree reuses the same objects.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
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

if [ "$(id -u)" -eq 0 ] && [ "${VELQUIST_SKIP_PACKAGE:-0}" != 1 ]; then
    started=$(date +%s)
    echo "== Debian package =="
    cmake --preset release -DVELQUIST_WERROR=ON >/dev/null
    if tools/package.sh --out build/package; then
        title=$(sed -n 's/^VELQUIST_APP_TITLE:[A-Z]*=//p' build/release/CMakeCache.txt)
        version=$(sed -n 's/^VELQUIST_VERSION:[A-Z]*=//p' build/release/CMakeCache.txt)
        tests/package/deb-test.sh "build/package/velquist_${version}_$(dpkg --print-architecture).deb" "$title" || status=1
    else
        status=1
    fi
    echo "test: the Debian package took $(($(date +%s) - started)) s"
fi

if [ $windows -eq 1 ]; then
    started=$(date +%s)
    echo "== windows =="
    tools/build-mingw-libsodium.sh
    cmake --preset windows -DVELQUIST_WERROR=ON >/dev/null
    cmake --build --preset windows -j "$jobs"
    prefix=$PWD/build/windows/wineprefix
    # Wine's server and services start here, away from ctest's output pipe, and end with the run.
    trap 'tools/wine-run.sh --prefix "$prefix" --stop' EXIT
    tools/wine-run.sh --prefix "$prefix" --start
    # A case that times out runs once more (Wine can hang at a process's exit); one that fails does not.
    ctest --preset windows -j "$jobs" --timeout 300 --repeat after-timeout:2 || status=1
    tools/wine-run.sh --prefix "$prefix" --stop
    trap - EXIT

    echo "== windows-release =="
    cmake --preset windows-release -DVELQUIST_WERROR=ON >/dev/null
    cmake --build --preset windows-release -j "$jobs"
    # Each end-to-end test runs Wine in a prefix of its own, with its own display.
    ctest --preset windows-release -j "$jobs" --timeout 600 --repeat after-timeout:2 || status=1

    echo "== windows-i686 =="
    cmake --preset windows-i686 -DVELQUIST_WERROR=ON >/dev/null
    cmake --build --preset windows-i686 -j "$jobs" || status=1
    echo "test: the Windows builds and tests took $(($(date +%s) - started)) s"
fi
exit $status
