#!/usr/bin/env bash
# Checks the Windows plug-in file: it exports exactly the two FFGL entry
# points, undecorated, and imports only DLLs every 64-bit Windows has (no
# C++ runtime, threads library or other DLL a user would have to install).
#   tools/check-windows-dll.sh PATH/TO/Prismaloom.dll
set -euo pipefail
dll="${1:?usage: check-windows-dll.sh Prismaloom.dll}"
objdump=x86_64-w64-mingw32-objdump
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

$objdump -f "$dll" | grep -q 'file format pei-x86-64' || fail "$dll is not a 64-bit Windows DLL"

exports=$($objdump -p "$dll" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
[ "$exports" = "SetLogCallback plugMain " ] || fail "exports are '$exports', not exactly plugMain and SetLogCallback"

system_dlls=" kernel32.dll user32.dll gdi32.dll opengl32.dll msvcrt.dll advapi32.dll shell32.dll ole32.dll ws2_32.dll bcrypt.dll "
imports=$($objdump -p "$dll" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
for import in $imports; do
  case "$system_dlls" in *" $import "*) ;; *) fail "imports $import, which is not a system DLL" ;; esac
done
echo "exports: $exports"
echo "imports: $(echo $imports)"
[ "$failures" -eq 0 ] && echo "Windows DLL checks passed" || exit 1
