#!/usr/bin/env bash
# The web update of the Windows program under Wine, as a user meets it: nginx on loopback serves a release
# that tools/release.sh signed twice (Authenticode with a throw-away certificate made here, then minisign with
# the tests' key over the signed file), the older build was installed by its installer, and the user answers
# its dialogs with the keyboard.
#   whole     Yes, then Install: the older build closes, the downloaded copy installs the newer Velquist.exe
#             over it, says so, and starts it; the newer build logs its version, its next start deletes the
#             download, and the list of installed programs shows the newer version
#   tampered  a build altered after signing is refused with a message; nothing is installed or left behind
#   tests/e2e/windows/update-e2e.sh PREFIX INSTALLED.exe INSTALLED-SETUP.exe NEWER.exe NEWER-SETUP.exe NEWER_VERSION
#                                   "APPLICATION TITLE" velquist_e2e_probe.exe
# Both builds trust the key of tests/keys (VELQUIST_UPDATE_PUBLIC_KEY of their build). Run it under
# tests/support/windows/with-display.sh.
set -euo pipefail

prefix=$1
installed_build=$(realpath "$2")
installed_setup=$(realpath "$3")
newer_build=$(realpath "$4")
newer_setup=$(realpath "$5")
newer_version=$6
title=$7
probe=$(realpath "$8")
source "$(dirname "$0")/e2e-lib.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/velquist-update-e2e.XXXXXX")
"$source_dir/tests/platform/windows/servers.sh" start "$work/servers" nginx >/dev/null
cleanup() {
    wine_run --stop
    "$source_dir/tests/platform/windows/servers.sh" stop "$work/servers" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT
wine_run --start
nginx_port=$(sed -n 's/^nginx=//p' "$work/servers/servers.txt")
www="$work/servers/www"
export VELQUIST_UPDATE_HOST=127.0.0.1:$nginx_port

local_app_data=$(wine_run cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
install_folder=$(wine_run winepath -u "$local_app_data\\Programs\\Velquist" 2>/dev/null | tr -d '\r')
install_folder=${install_folder%/}
installed="$install_folder/Velquist.exe"
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquist'
display_version() {
    wine_run reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' | awk '$1 == "DisplayVersion" { print $3 }'
}
# A throw-away code-signing certificate, made for this run.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/code.key" -out "$work/code.pem" -days 2 \
    -subj "/CN=Velquist test publisher" -addext extendedKeyUsage=codeSigning >/dev/null 2>&1
temp=$(temp_folder)
download="$temp/VelquistDownload.exe"
# The version number the program shows: its four fields' digits joined, divided by 1000.
newer_number=$(tr -d . <<<"$newer_version" | awk '{ printf "%.3f", $1 / 1000 }')

publish() {
    "$source_dir/tools/release.sh" --windows-build "$newer_build" --installer "$newer_setup" \
        --authenticode-cert "$work/code.pem" --authenticode-key "$work/code.key" \
        --key "$source_dir/tests/keys/test.key" --public-key "$source_dir/tests/keys/test.pub" \
        --version "$newer_version" --out "$www" >/dev/null 2>&1
}
authenticode_verifies() { osslsigncode verify -CAfile "$work/code.pem" -in "$1" >/dev/null 2>&1; }
# The older build, freshly installed by its installer and started; nothing recorded from an earlier run.
start_installed() {
    wine_run --stop
    wine_run --start
    rm -f "$download"
    wine_run reg delete 'HKCU\Software\Brellik' /f >/dev/null 2>&1 || true
    wine_run "$installed_setup" /S >/dev/null 2>&1 || return 1
    cmp -s "$installed" "$installed_build" || return 1
    start_program "$installed"
    [ -n "$(wait_window "$title" 120)" ]
}
# Waits for a dialog named exactly $1 and gives it the keys that follow.
answer() {
    local name=$1 dialog
    shift
    # Generous: under a loaded machine a new Wine process can take long to come up.
    dialog=$(wait_window "$name" 180)
    [ -n "$dialog" ] || { echo "  no dialog \"$name\""; return 1; }
    focus_window "$dialog"
    xdotool key "$@"
    wait_no_window "$name" 10 || true
}

# The whole update.
publish
check "the published build carries a valid Authenticode signature" authenticode_verifies "$www/ftp/bin/Velquist.exe"
check "and so does the published installer" authenticode_verifies "$www/VelquistSetup-$newer_version.exe"
check "the unsigned build does not pass that check" bash -c "! osslsigncode verify -in '$newer_build' >/dev/null 2>&1"
check "the older build is installed by its installer and starts" start_installed
check "it offers the newer build: Yes" answer Velquist Return
check "the download is offered for install: Install" answer Velquist Return
check "the downloaded copy reports the install" answer VelquistDownload Return
check "the newer build starts with its window" test -n "$(wait_window "$title" 120)"
check "Velquist.exe in the install folder is the newer, signed build" cmp -s "$installed" "$www/ftp/bin/Velquist.exe"
# Written once the new build has come up (the updater watches it for a few seconds first).
shows_newer_version() {
    local deadline=$((SECONDS + 30))
    until [ "$(display_version)" = "$newer_version" ]; do
        [ "$SECONDS" -lt "$deadline" ] || { echo "  DisplayVersion: \"$(display_version)\""; return 1; }
        sleep 1
    done
}
check "the list of installed programs shows version $newer_version" shows_newer_version
deadline=$((SECONDS + 15))
until grep -q $'^Program Version '"$newer_number"$'\r$' "$temp/Velquist.log" 2>/dev/null \
    || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
check "it logged its version $newer_number at its start" grep -q $'^Program Version '"$newer_number"$'\r$' "$temp/Velquist.log"
run_location_is_install_folder() { [[ "$(reg_value RunLocation)" == *'\Programs\Velquist'* ]]; }
check "RunLocation names the install folder" run_location_is_install_folder
# The downloaded copy watches the newer build come up before it ends, so Windows does not let the newer build
# remove it at once: the next start does.
check "the downloaded copy ends once the newer build runs" wait_no_process VelquistDownload.exe 30
restart_newer() {
    wine_run --stop
    wine_run --start
    start_program "$installed"
    [ -n "$(wait_window "$title" 120)" ]
}
check "the newer build starts again" restart_newer
check "and deletes the downloaded copy" test ! -e "$download"

# A build altered after it was signed.
publish
printf tampered >>"$www/ftp/bin/Velquist.exe"
check "with a tampered build the older build is installed and starts" start_installed
check "it offers the newer build: Yes" answer Velquist Return
check "the tampered build is refused with a message" answer Error Return
sleep 2
check "the older build stays installed" cmp -s "$installed" "$installed_build"
check "and running with its window" is_on_screen "$title"
check "and nothing is left in the temporary folder" test ! -e "$download"

finish
