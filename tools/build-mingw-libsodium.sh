#!/usr/bin/env bash
# Builds a static libsodium for the mingw-w64 cross compilers from Debian's own source package, once.
# The prefix is named by the Debian version, so later runs (and other checkouts) reuse it:
#   /opt/velquist-mingw/libsodium-<debian version>/<triplet>/lib/pkgconfig/libsodium.pc
# Usage: tools/build-mingw-libsodium.sh [x86_64-w64-mingw32] [i686-w64-mingw32]   (default: both)
# Prints nothing but the prefixes it built or found; needs root only when the source must be fetched.
set -euo pipefail

root=${VELQUIST_MINGW_ROOT:-/opt/velquist-mingw}
[ $# -eq 0 ] && set -- x86_64-w64-mingw32 i686-w64-mingw32

# The same version as the Linux build's libsodium-dev, so both platforms verify with the same code.
debver=$(dpkg-query -W -f='${Version}' libsodium-dev 2>/dev/null || true)
if [ -z "$debver" ]; then
    echo "build-mingw-libsodium: libsodium-dev is not installed (tools/install-deps.sh build)" >&2
    exit 1
fi

todo=()
for triplet in "$@"; do
    prefix="$root/libsodium-$debver/$triplet"
    if [ -f "$prefix/lib/pkgconfig/libsodium.pc" ] && [ -f "$prefix/lib/libsodium.a" ]; then
        echo "build-mingw-libsodium: reusing $prefix"
    else
        todo+=("$triplet")
    fi
done
[ ${#todo[@]} -eq 0 ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Source packages need a deb-src line for the mirror the system already uses.
if ! apt-get source --print-uris "libsodium=$debver" >/dev/null 2>&1; then
    uris=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
    suites=$(sed -n 's/^Suites:[[:space:]]*//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
    [ -n "$uris" ] || uris=http://deb.debian.org/debian
    [ -n "$suites" ] || suites="bookworm bookworm-updates"
    security=$(awk '/^URIs:.*security/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    {
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
            "$uris" "$suites"
        if [ -n "$security" ]; then
            printf '\nTypes: deb-src\nURIs: %s\nSuites: bookworm-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "$security"
        fi
    } >/etc/apt/sources.list.d/velquist-src.sources
    apt-get -o DPkg::Lock::Timeout=300 update >/dev/null
fi

(cd "$work" && apt-get source --download-only "libsodium=$debver" >/dev/null 2>&1 &&
    dpkg-source --no-check -x ./*.dsc src >/dev/null)
(cd "$work/src" && DO_NOT_UPDATE_CONFIG_SCRIPTS=1 ./autogen.sh >/dev/null 2>&1)

for triplet in "${todo[@]}"; do
    prefix="$root/libsodium-$debver/$triplet"
    build="$work/build-$triplet"
    stage="$prefix.partial"
    rm -rf "$build" "$stage"
    mkdir -p "$build"
    echo "build-mingw-libsodium: building $triplet (a few minutes)"
    (cd "$build" && "$work/src/configure" --host="$triplet" --disable-shared --enable-static --prefix="$prefix" \
        --disable-dependency-tracking CC="$triplet-gcc-posix" >/dev/null &&
        make -j"$(nproc)" >/dev/null && make install DESTDIR="$work/dest-$triplet" >/dev/null)
    mkdir -p "$(dirname "$stage")"
    mv "$work/dest-$triplet$prefix" "$stage"
    # Static use must say so to the headers, or they ask for dllimport symbols.
    sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DSODIUM_STATIC/' "$stage/lib/pkgconfig/libsodium.pc"
    # Publish at once so an interrupted build is never taken for a finished one.
    mv "$stage" "$prefix"
    echo "build-mingw-libsodium: installed $prefix"
done
