#!/usr/bin/env bash
# Signs a build of Velquist with minisign and writes the update server's tree:
#   <out>/ftp/velquist.ver        the version number, the first thing in the file
#   <out>/ftp/bin/Velquist        the build
#   <out>/ftp/bin/Velquist.minisig its signature, trusted comment "version=<a.b.c.d>": the four fields, which
#                                  the program orders field by field before it installs anything
# The build and its signature are put in place before the version file announces them.
set -euo pipefail

usage() {
    cat >&2 <<'EOF'
usage: tools/release.sh --build FILE --key SECRET_KEY --version VERSION --out FOLDER [--public-key KEY]
  --build    the Velquist executable to publish (built with that version, e.g. the release preset)
  --key      the minisign secret key (minisign asks for its password when it has one)
  --version  the build's version in four fields (1.0.0.7), as it was built
  --out      the folder the web server serves; ftp/ and ftp/bin/ are created in it
  --public-key  the public key the builds trust (a .pub file or its base64 line); the signature is checked
             against it. Without it the public half is recreated from the secret key (a second password prompt).
EOF
    exit 2
}

build= key= version= out= public=
while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=${2-}; shift 2 ;;
        --key) key=${2-}; shift 2 ;;
        --version) version=${2-}; shift 2 ;;
        --out) out=${2-}; shift 2 ;;
        --public-key) public=${2-}; shift 2 ;;
        -h|--help) usage ;;
        *) echo "release: unknown argument '$1'" >&2; usage ;;
    esac
done
[ -n "$build" ] && [ -n "$key" ] && [ -n "$version" ] && [ -n "$out" ] || usage

command -v minisign >/dev/null || { echo "release: minisign is not installed (apt-get install minisign)" >&2; exit 1; }
[ -f "$build" ] || { echo "release: no build at '$build'" >&2; exit 1; }
[ -f "$key" ] || { echo "release: no secret key at '$key'" >&2; exit 1; }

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

cp -- "$build" "$stage/Velquist"
chmod 0755 "$stage/Velquist"
minisign -S -s "$key" -m "$stage/Velquist" -x "$stage/Velquist.minisig" \
    -c "Velquist $version" -t "version=$version"

# Check the signature against the key the builds trust before anything is published.
if [ -z "$public" ]; then
    minisign -R -s "$key" -p "$stage/key.pub" >/dev/null
elif [ -f "$public" ]; then
    cp -- "$public" "$stage/key.pub"
else
    printf 'untrusted comment: public key\n%s\n' "$public" >"$stage/key.pub"
fi
if ! minisign -V -q -p "$stage/key.pub" -m "$stage/Velquist" -x "$stage/Velquist.minisig"; then
    echo "release: the signature does not verify with that public key; nothing was published" >&2
    exit 1
fi
printf '%s\n' "$number" >"$stage/velquist.ver"

mv -f -- "$stage/Velquist" "$out/ftp/bin/Velquist"
mv -f -- "$stage/Velquist.minisig" "$out/ftp/bin/Velquist.minisig"
mv -f -- "$stage/velquist.ver" "$out/ftp/velquist.ver"

echo "release: published version $number in $out/ftp"
echo "release: signed with the public key $(tail -n 1 "$stage/key.pub") (VELQUIST_UPDATE_PUBLIC_KEY of the builds that accept it)"
