#!/usr/bin/env bash
# Signs the builds of Velquist with minisign and writes the update server's tree:
#   <out>/ftp/velquist.ver             the version number, the first thing in the file
#   <out>/ftp/bin/Velquist             the Linux build
#   <out>/ftp/bin/Velquist.minisig     its signature, trusted comment "version=<a.b.c.d>": the four fields,
#                                      which the program orders field by field before it installs anything
#   <out>/ftp/bin/Velquist.exe         the Windows build
#   <out>/ftp/bin/Velquist.exe.minisig its signature, the same trusted comment
#   <out>/VelquistSetup-<a.b.c.d>.exe  the Windows installer (--installer), what a user downloads first
# Given a code-signing certificate, the Windows build and the installer are Authenticode-signed first (osslsigncode),
# and the minisign signature is made over the Authenticode-signed file, so both hold.
# The builds and their signatures are put in place before the version file announces them. Both builds of a
# release carry the same version; a release may hold either or both.
set -euo pipefail

usage() {
    cat >&2 <<'EOF'
usage: tools/release.sh [--build FILE] [--windows-build FILE.exe] --key SECRET_KEY --version VERSION --out FOLDER
                        [--public-key KEY] [--installer SETUP.exe]
                        [--authenticode-cert CERT --authenticode-key KEY [--timestamp-url URL]]
  --build    the Linux Velquist executable to publish (built with that version, e.g. the release preset)
  --windows-build  the Windows Velquist.exe to publish (the windows-release preset)
  --key      the minisign secret key (minisign asks for its password when it has one)
  --version  the build's version in four fields (1.0.0.7), as it was built
  --out      the folder the web server serves; ftp/ and ftp/bin/ are created in it
  --public-key  the public key the builds trust (a .pub file or its base64 line); the signature is checked
             against it. Without it the public half is recreated from the secret key (a second password prompt).
  --installer  the Windows installer of the same build (the windows-release preset's velquist_installer)
  --authenticode-cert, --authenticode-key  a code-signing certificate (PEM, or DER/SPC) and its private key
             (PEM or DER, without a password); the Windows build and the installer are signed with them
  --timestamp-url  an RFC 3161 time-stamping server (e.g. your certificate vendor's), so that the signatures
             outlive the certificate; without it they are not time-stamped
EOF
    exit 2
}

build= windows_build= key= version= out= public= installer= ac_cert= ac_key= timestamp=
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=${2-}; shift 2 ;;
        --windows-build) windows_build=${2-}; shift 2 ;;
        --key) key=${2-}; shift 2 ;;
        --version) version=${2-}; shift 2 ;;
        --out) out=${2-}; shift 2 ;;
        --public-key) public=${2-}; shift 2 ;;
        --installer) installer=${2-}; shift 2 ;;
        --authenticode-cert) ac_cert=${2-}; shift 2 ;;
        --authenticode-key) ac_key=${2-}; shift 2 ;;
        --timestamp-url) timestamp=${2-}; shift 2 ;;
        -h|--help) usage ;;
        *) echo "release: unknown argument '$1'" >&2; usage ;;
    esac
done
{ [ -n "$build" ] || [ -n "$windows_build" ]; } && [ -n "$key" ] && [ -n "$version" ] && [ -n "$out" ] || usage

command -v minisign >/dev/null || { echo "release: minisign is not installed (apt-get install minisign)" >&2; exit 1; }
[ -z "$build" ] || [ -f "$build" ] || { echo "release: no build at '$build'" >&2; exit 1; }
[ -z "$windows_build" ] || [ -f "$windows_build" ] || { echo "release: no Windows build at '$windows_build'" >&2; exit 1; }
if [ -n "$windows_build" ] && [ "$(head -c 2 "$windows_build")" != MZ ]; then
    echo "release: '$windows_build' is not a Windows program" >&2
    exit 1
fi
[ -f "$key" ] || { echo "release: no secret key at '$key'" >&2; exit 1; }
for exe in "$windows_build" "$installer"; do
    [ -z "$exe" ] || [ "$(head -c 2 "$exe")" = MZ ] || { echo "release: '$exe' is not a Windows program" >&2; exit 1; }
done
if [ -n "$ac_cert" ] || [ -n "$ac_key" ]; then
    [ -f "$ac_cert" ] && [ -f "$ac_key" ] \
        || { echo "release: --authenticode-cert and --authenticode-key name the certificate and its key" >&2; exit 1; }
    command -v osslsigncode >/dev/null \
        || { echo "release: osslsigncode is not installed (apt-get install osslsigncode)" >&2; exit 1; }
fi
[ -z "$timestamp" ] || [ -n "$ac_cert" ] || { echo "release: --timestamp-url needs a certificate" >&2; exit 1; }

# The version file's number: the four fields written one after another, as the program forms its own. The
# signature names the fields themselves, since joined digits cannot be ordered (1.0.0.10 gives 10010, more
# than 1.1.0.0's 1100).
if [[ "$version" =~ ^([0-9]{1,5})\.([0-9]{1,5})\.([0-9]{1,5})\.([0-9]{1,5})$ ]]; then
    fields=()
    for field in "${BASH_REMATCH[@]:1}"; do
        field=$((10#$field))
        if [ "$field" -gt 65535 ]; then
            echo "release: version field $field of '$version' is above 65535" >&2
            exit 1
        fi
        fields+=("$field")
    done
    version=$(IFS=.; echo "${fields[*]}")
    number=$(printf '%s' "${fields[@]}" | sed 's/^0*//')
    number=${number:-0}
else
    echo "release: version '$version' is not four fields (1.0.0.7)" >&2
    exit 1
fi
if [ ${#number} -gt 9 ] || [ "$number" -eq 0 ]; then
    echo "release: version number $number is out of range (1 to 9 digits, not 0)" >&2
    exit 1
fi

mkdir -p "$out/ftp/bin"
stage=$(mktemp -d "$out/ftp/bin/.release.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# The key the builds trust, to check each signature against before anything is published.
if [ -z "$public" ]; then
    minisign -R -s "$key" -p "$stage/key.pub" >/dev/null
elif [ -f "$public" ]; then
    cp -- "$public" "$stage/key.pub"
else
    printf 'untrusted comment: public key\n%s\n' "$public" >"$stage/key.pub"
fi

# Authenticode, the publisher that Windows shows: the staged copy is signed in place.
authenticode() { # file
    [ -n "$ac_cert" ] || return 0
    local signed="$1.signed"
    osslsigncode sign -certs "$ac_cert" -key "$ac_key" -h sha256 -n Velquist ${timestamp:+-ts "$timestamp"} \
        -in "$1" -out "$signed" >/dev/null \
        || { echo "release: Authenticode signing of $(basename "$1") failed; nothing was published" >&2; exit 1; }
    mv -f -- "$signed" "$1"
}

names=()
sign() { # build file, name on the server
    cp -- "$1" "$stage/$2"
    chmod 0755 "$stage/$2"
    [ "$2" = Velquist ] || authenticode "$stage/$2"
    minisign -S -s "$key" -m "$stage/$2" -x "$stage/$2.minisig" -c "Velquist $version" -t "version=$version"
    if ! minisign -V -q -p "$stage/key.pub" -m "$stage/$2" -x "$stage/$2.minisig"; then
        echo "release: the signature of $2 does not verify with that public key; nothing was published" >&2
        exit 1
    fi
    names+=("$2")
}
[ -z "$build" ] || sign "$build" Velquist
[ -z "$windows_build" ] || sign "$windows_build" Velquist.exe
printf '%s\n' "$number" >"$stage/velquist.ver"
if [ -n "$installer" ]; then
    cp -- "$installer" "$stage/VelquistSetup-$version.exe"
    authenticode "$stage/VelquistSetup-$version.exe"
fi

for name in "${names[@]}"; do
    mv -f -- "$stage/$name" "$out/ftp/bin/$name"
    mv -f -- "$stage/$name.minisig" "$out/ftp/bin/$name.minisig"
done
[ -z "$installer" ] || mv -f -- "$stage/VelquistSetup-$version.exe" "$out/VelquistSetup-$version.exe"
mv -f -- "$stage/velquist.ver" "$out/ftp/velquist.ver"

echo "release: published version $number (${names[*]}) in $out/ftp"
echo "release: signed with the public key $(tail -n 1 "$stage/key.pub") (VELQUIST_UPDATE_PUBLIC_KEY of the builds that accept it)"
