#!/bin/sh
# known-dlls.sh OBJDUMP PROGRAM...
# Each program's static import table names only KnownDLLs (and API sets), which Windows maps from its own
# copies whatever lies beside the program. Any other DLL must be delay-loaded, so that a copy planted in the
# program's folder (the downloaded copy runs from the temporary folder) is never taken at start.
set -eu
objdump=$1
shift
# The KnownDLLs of every release from Windows 7 on.
known="advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz nsi ole32 oleaut32
psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32"
status=0
for program in "$@"; do
    names=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
    [ -n "$names" ] || { echo "$program: no import table found" >&2; exit 1; }
    for name in $names; do
        case $name in api-ms-win-*) continue ;; esac
        if ! printf '%s\n' $known | grep -qx "${name%.dll}"; then
            echo "$program imports $name at start; it is not a KnownDLL and must be delay-loaded" >&2
            status=1
        fi
    done
done
exit $status
