#!/usr/bin/env bash
# Installs Velquist from this source tree for the user who runs it, the Linux way to get its own updates:
#   ~/.local/bin/Velquist and its help file Velquist.chm beside it; ~/.local/bin/velquist links to the program
#   ~/.local/share/applications/velquist.desktop and ~/.local/share/icons/hicolor/<size>/apps/velquist.png
#   ~/.local/share/man/man1/Velquist.1 (man finds it beside ~/.local/bin once that is on the PATH)
# The folder is the user's own, so the program can replace itself when an update is installed. (A package or a
# system-wide install under /usr/local belongs to root: the program then offers updates only to save.)
#   tools/install.sh --user [--build-dir DIR]     build the release preset (or take DIR, built) and install it
#   tools/install.sh --user --uninstall           remove what --user installed; settings stay
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
}
user=0 uninstall=0 build_dir=
while [ $# -gt 0 ]; do
    case "$1" in
        --user) user=1; shift ;;
        --uninstall) uninstall=1; shift ;;
        --build-dir) build_dir=${2-}; shift 2 ;;
        -h|--help) usage ;;
        *) echo "install: unknown argument '$1'" >&2; usage ;;
    esac
done
[ $user -eq 1 ] || usage
[ "$(id -u)" -ne 0 ] || { echo "install: --user installs for the user who runs it; run it as that user, not root" >&2; exit 1; }

bin=$HOME/.local/bin
share=${XDG_DATA_HOME:-$HOME/.local/share}
sizes=(16 20 24 32 40 48 64 96 128 256)
# man looks for pages in ../share/man of each folder on the PATH, whatever XDG_DATA_HOME says.
man1=$HOME/.local/share/man/man1

if [ $uninstall -eq 1 ]; then
    [ "$(readlink -- "$bin/velquist" 2>/dev/null)" != Velquist ] || rm -f -- "$bin/velquist"
    rm -f -- "$bin/Velquist" "$bin/Velquist.chm" "$bin/.Velquist.previous" "$share/applications/velquist.desktop" \
        "$man1/Velquist.1"
    for size in "${sizes[@]}"; do
        rm -f -- "$share/icons/hicolor/${size}x${size}/apps/velquist.png"
    done
    echo "install: Velquist removed from $bin (settings in ${XDG_CONFIG_HOME:-$HOME/.config}/Brellik are kept)"
    exit 0
fi

if [ -z "$build_dir" ]; then
    build_dir=build/release
    cmake --preset release >/dev/null
    cmake --build "$build_dir" --target Velquist velquist_help
fi
for file in bin/Velquist bin/Velquist.chm res/Velquist.1; do
    [ -f "$build_dir/$file" ] || { echo "install: no $file in $build_dir" >&2; exit 1; }
done

mkdir -p "$bin" "$share/applications"
# Replaced by a rename, as the updater does: a running copy keeps its file.
install -m 0755 "$build_dir/bin/Velquist" "$bin/.Velquist.installing"
mv -f -- "$bin/.Velquist.installing" "$bin/Velquist"
install -m 0644 "$build_dir/bin/Velquist.chm" "$bin/Velquist.chm"
# The lower-case name that Linux users type; a file of that name that is not a link is someone else's.
if [ -L "$bin/velquist" ] || [ ! -e "$bin/velquist" ]; then
    ln -sfn Velquist "$bin/velquist"
else
    echo "install: $bin/velquist exists and is not a link; left as it is" >&2
fi
install -D -m 0644 "$build_dir/res/Velquist.1" "$man1/Velquist.1"
for size in "${sizes[@]}"; do
    install -D -m 0644 "res/icons/velquist-$size.png" "$share/icons/hicolor/${size}x${size}/apps/velquist.png"
done
# The menu entry names the program by its full path: ~/.local/bin is not on every session's PATH.
sed "s|^Exec=Velquist\$|Exec=\"$bin/Velquist\"|" res/velquist.desktop >"$share/applications/velquist.desktop"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$share/applications" 2>/dev/null || true
echo "install: Velquist installed as $bin/Velquist, with a menu entry; it updates itself there"
