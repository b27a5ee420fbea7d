#!/usr/bin/env bash
# Checks a built Windows program file: a GUI program for the expected machine
# that needs no DLL beyond those Windows itself ships.
#   check-pe.sh EXE OBJDUMP [pei-i386|pei-x86-64]
set -euo pipefail
exe=${1:?exe}
objdump=${2:?objdump}
expected=${3:-}

headers=$("$objdump" -p "$exe")
format=$(printf '%s\n' "$headers" | sed -n 's/.*file format \(pei-[a-z0-9-]*\).*/\1/p' | head -n1)
status=0
if [ -n "$expected" ] && [ "$format" != "$expected" ]; then
  echo "FAIL: $exe is $format, expected $expected"; status=1
fi
if ! grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers"; then
  echo "FAIL: $exe is not a Windows GUI program"; status=1
fi
dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$exe ($format) imports:" $dlls
for dll in $dlls; do
  case "$dll" in
    libstdc++*|libgcc*|libwinpthread*|*mingw*|zlib*|libz*)
      echo "FAIL: $exe needs $dll beside it"; status=1 ;;
  esac
done
[ $status -eq 0 ] && echo "PASS"
exit $status
