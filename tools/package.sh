#!/usr/bin/env bash
# Builds the Debian package velquist_<version>_amd64.deb from the release preset:
#   /usr/lib/velquist/Velquist      the program, with its help file Velquist.chm beside it (the Help menu looks
#                                   for it there); /usr/bin/Velquist and /usr/bin/velquist link to it
#   /usr/share/applications/velquist.desktop and the hicolor icons
#   /usr/share/man/man1/Velquist.1.gz  the command line's manual page (man Velquist, or man velquist: velquist.1.gz
#                                      links to it)
#   /usr/share/doc/velquist/        copyright and changelog
# The program is built with the distribution's hardening flags (dpkg-buildflags with hardening=+all: fortified
# functions, the stack protector, a read-only relocation table bound at start).
# Depends comes from dpkg-shlibdeps; the libraries the program opens only when it needs them (libcurl for
# updates, libsecret for stored credentials, chmlib for help without a CHM viewer) are recommended, and so is
# Qt's Wayland platform, which a session without an X server needs.
#   tools/package.sh [--build-dir DIR] [--out DIR]
# --build-dir  a configured release build to package (default: build/release, configured with the hardening flags
#              and built here; a build given here is packaged as it was configured)
# --out        where the .deb goes (default: build/package)
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

build_dir=build/release out=build/package
while [ $# -gt 0 ]; do
    case "$1" in
        --build-dir) build_dir=${2-}; shift 2 ;;
        --out) out=${2-}; shift 2 ;;
        -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
        *) echo "package: unknown argument '$1'" >&2; exit 2 ;;
    esac
done
for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags fakeroot; do
    command -v "$tool" >/dev/null || { echo "package: $tool is not installed (tools/install-deps.sh package)" >&2; exit 1; }
done

if [ "$build_dir" = build/release ]; then
    # Only the package's build takes them: the preset itself stays as plain as the other builds.
    flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    cmake --preset release -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
fi
cmake --build "$build_dir" --target Velquist velquist_help
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"; }
version=$(cache VELQUIST_VERSION)
email=$(cache VELQUIST_SUPPORT_EMAIL)
arch=$(dpkg --print-architecture)

work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr --strip >/dev/null
# The program and its help file live together; the command is a link to the program.
mkdir -p "$root/usr/lib/velquist"
mv "$root/usr/bin/Velquist" "$root/usr/bin/Velquist.chm" "$root/usr/lib/velquist/"
chmod 0644 "$root/usr/lib/velquist/Velquist.chm"
ln -s ../lib/velquist/Velquist "$root/usr/bin/Velquist"
ln -sfn ../lib/velquist/Velquist "$root/usr/bin/velquist"
gzip -9n "$root/usr/share/man/man1/Velquist.1"
ln -s Velquist.1.gz "$root/usr/share/man/man1/velquist.1.gz"

doc=$root/usr/share/doc/velquist
mkdir -p "$doc"
cat >"$doc/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Velquist
Upstream-Contact: Brellik Software <$email>

Files: *
Copyright: $(date +%Y -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}") Brellik Software
License: Brellik
 Velquist may be used and passed on free of charge, unchanged. It comes without
 any warranty.
EOF
{
    printf 'velquist (%s) unstable; urgency=medium\n\n' "$version"
    printf '  * Release %s.\n\n' "$version"
    printf ' -- Brellik Software <%s>  %s\n' "$email" "$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.gz"
find "$root" -type d -exec chmod 0755 {} +

# dpkg-shlibdeps reads the package's name from a control file of a source tree.
mkdir -p "$work/src/debian"
printf 'Source: velquist\n\nPackage: velquist\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O -e"$root/usr/lib/velquist/Velquist" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k 2) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<EOF
Package: velquist
Version: $version
Architecture: $arch
Maintainer: Brellik Software <$email>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: libcurl4, libsecret-1-0, libchm1, qt6-wayland
Section: utils
Priority: optional
Homepage: https://$(cache VELQUIST_UPDATE_HOST)/
Description: shutdown timer that powers the computer off at a chosen time
 Velquist turns the computer off at a date and time you choose. It can warn
 first with a notice that calls the power-off off with one click, and asks
 systemd-logind (or ConsoleKit) to power off.
 .
 This package is updated by the system's package manager; the program's own
 update check tells about new versions and can save a new build.
EOF

mkdir -p "$out"
deb=$out/velquist_${version}_${arch}.deb
fakeroot dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package: $deb"
