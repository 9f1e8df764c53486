#!/usr/bin/env bash
# Installs what Velquist needs to build, run and test, from Debian 12 packages.
# Idempotent: packages already present are skipped.
# Usage: tools/install-deps.sh [build|run|test|bench|fuzz|windows|package]...
# "windows" brings the mingw-w64 cross compilers, Wine for the Windows tests, and what builds libsodium for
# them from Debian's sources (tools/build-mingw-libsodium.sh).
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: run this as root (for example: sudo $0 $*); it installs Debian packages with apt-get." >&2
    exit 1
fi

build=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-wayland libcurl4-openssl-dev libcurl3-gnutls
       libsodium-dev libsecret-1-dev libchm-dev fp-utils-3.2.2 libgtest-dev libgmock-dev fonts-dejavu-core xdg-utils ccache)
test=(xvfb xauth x11-utils xdotool xclip trayer faketime dbus dbus-x11 python3 python3-dbusmock python3-dbus python3-gi
      gnome-keyring libsecret-tools nginx-light squid tinyproxy apache2-utils minisign curl procps imagemagick
      libglib2.0-bin dunst notification-daemon locales twm xfonts-base weston)
bench=(kshutdown curl hyperfine)
fuzz=(clang libclang-rt-14-dev)
windows=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix
         binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 autoconf automake libtool dpkg-dev make nsis
         icoutils libsodium-dev libgtest-dev libgmock-dev googletest nginx-light squid apache2-utils python3 osslsigncode
         openssl minisign)
# The Debian package (tools/package.sh) and its checks.
package=(dpkg-dev fakeroot lintian man-db xvfb xdotool dbus)

want=()
[ $# -eq 0 ] && set -- build
for group in "$@"; do
    case "$group" in
        build) want+=("${build[@]}") ;;
        run) want+=("${build[@]}") ;;
        test) want+=("${build[@]}" "${test[@]}") ;;
        bench) want+=("${build[@]}" "${test[@]}" "${bench[@]}") ;;
        fuzz) want+=("${build[@]}" "${fuzz[@]}") ;;
        windows) want+=("${windows[@]}") ;;
        package) want+=("${build[@]}" "${package[@]}") ;;
        *) echo "install-deps: unknown group '$group' (build, run, test, bench, fuzz, windows, package)" >&2; exit 2 ;;
    esac
done

missing=()
for p in $(printf '%s\n' "${want[@]}" | sort -u); do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    # Services (nginx, squid) are started by the tests themselves, never by the package scripts.
    own_policy=0
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' >/usr/sbin/policy-rc.d && chmod 755 /usr/sbin/policy-rc.d && own_policy=1
    fi
    trap '[ $own_policy -eq 1 ] && rm -f /usr/sbin/policy-rc.d' EXIT
    apt_opts=(-o DPkg::Lock::Timeout=300 -y --no-install-recommends)
    if ! apt-get "${apt_opts[@]}" install "${missing[@]}"; then
        apt-get -o DPkg::Lock::Timeout=300 update
        apt-get "${apt_opts[@]}" install "${missing[@]}"
    fi
fi

# The pickers are tested under a 12-hour locale as well.
if printf '%s\n' "${want[@]}" | grep -qx locales && ! locale -a 2>/dev/null | grep -qix 'en_US.utf8'; then
    sed -i 's/^# *\(en_US.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^en_US.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null
fi
