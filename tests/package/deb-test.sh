#!/usr/bin/env bash
# The Debian package as a user meets it: lintian finds no error in it; apt-get installs it with its
# dependencies; lintian has nothing to say about the hardening flags; the menu entry (one main category), the
# icons, the help file, the command (also in lower case) and its manual page are in place (man finds the page by
# the command's name, in either case); the installed program
# starts to its window under a private X server, as a user who cannot change its folder; apt-get removes it
# and nothing of it is left.
#   tests/package/deb-test.sh velquist_<version>_<arch>.deb "APPLICATION TITLE"
# Runs as root (it installs and removes the package); the program itself runs as the user nobody.
set -euo pipefail
if [ -z "${VELQUIST_WINE_DISPLAY:-}" ]; then
    exec "$(dirname "$0")/../support/windows/with-display.sh" "$0" "$@"
fi

deb=$(realpath "$1")
title=$2
[ "$(id -u)" -eq 0 ] || { echo "deb-test: run as root (it installs the package)"; exit 1; }
if dpkg-query -W -f='${Status}' velquist 2>/dev/null | grep -q 'install ok installed'; then
    echo "deb-test: velquist is already installed on this machine; not touching it"
    exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-deb.XXXXXX")
chmod 0755 "$work"
session_pid=
cleanup() {
    # The session's bus and program end with it.
    [ -z "$session_pid" ] || kill "$session_pid" 2>/dev/null || true
    dpkg-query -W velquist >/dev/null 2>&1 && apt-get -y -qq purge velquist >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

lintian_status=0
lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
sed 's/^/  /' "$work/lintian.log"
check "lintian finds no error" test "$lintian_status" -eq 0
# Nor a warning about the manual page: one that man cannot format, a wrong NAME section, a missing page.
check "lintian has nothing to say about the manual page" \
    test -z "$(grep -E '^[EW]: .*(manual-page|manpage|man1)' "$work/lintian.log")"
check "nor about the hardening flags" test -z "$(grep -E '^[EWIP]: .*hardening-' "$work/lintian.log")"
# A menu lists an entry under each main category it names: one, or it shows twice.
main_categories() {
    dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/applications/velquist.desktop | sed -n 's/^Categories=//p' |
        tr ';' '\n' | grep -cxE 'AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility'
}
check "the menu entry names one main category" test "$(main_categories)" -eq 1

export DEBIAN_FRONTEND=noninteractive
apt() { apt-get -y -qq -o DPkg::Lock::Timeout=300 "$@" >"$work/apt.log" 2>&1 || { sed 's/^/  /' "$work/apt.log"; return 1; }; }
check "apt-get installs it" apt install "$deb"
check "the command is on the path" test -x /usr/bin/Velquist
check "in lower case too" test "$(readlink -f /usr/bin/velquist)" = /usr/lib/velquist/Velquist
check "which runs the program" bash -c "velquist --help 2>&1 | grep -q -- --cancel"
check "the help file lies beside the program" test -f /usr/lib/velquist/Velquist.chm
check "the menu entry" test -f /usr/share/applications/velquist.desktop
check "the icons" test -f /usr/share/icons/hicolor/48x48/apps/velquist.png -a -f /usr/share/icons/hicolor/256x256/apps/velquist.png
check "the manual page" test -f /usr/share/man/man1/Velquist.1.gz
check "man finds it as Velquist and as velquist" \
    test "$(readlink -f "$(man -w Velquist 2>/dev/null)"):$(readlink -f "$(man -w velquist 2>/dev/null)")" \
    = /usr/share/man/man1/Velquist.1.gz:/usr/share/man/man1/Velquist.1.gz
check "the program's folder belongs to root" test "$(stat -c %U:%a /usr/lib/velquist)" = root:755

# The program runs as nobody under the private X server, with a home of its own, and checks no real update server.
mkdir -p "$work/home"
chown nobody "$work/home"
cd "$work/home"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" \
    VELQUIST_UPDATE_HOST=127.0.0.1:9 dbus-run-session -- Velquist >"$work/program.log" 2>&1 &
session_pid=$!
cd /
window=$(timeout 60 xdotool search --sync --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
check "the installed program starts to its window" test -n "$window"
[ -n "$window" ] || sed 's/^/  /' "$work/program.log" | tail -n 20
if [ -n "$window" ]; then
    # Ended as the desktop would at log-out: the program closes normally.
    program_pid=$(xdotool getwindowpid "$window" 2>/dev/null || true)
    [ -z "$program_pid" ] || kill "$program_pid" 2>/dev/null || true
fi
[ -z "$session_pid" ] || { timeout 10 tail --pid="$session_pid" -f /dev/null || kill "$session_pid" 2>/dev/null; } || true

check "apt-get removes it" apt remove velquist
check "and nothing of it is left" test ! -e /usr/bin/Velquist -a ! -L /usr/bin/velquist -a ! -e /usr/lib/velquist \
    -a ! -e /usr/share/applications/velquist.desktop -a ! -e /usr/share/man/man1/Velquist.1.gz -a ! -L /usr/share/man/man1/velquist.1.gz -a ! -e /usr/share/icons/hicolor/48x48/apps/velquist.png

[ "$failures" -eq 0 ] && echo PASS || echo "FAIL: $failures check(s)"
exit "$((failures > 0))"
