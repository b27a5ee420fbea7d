#!/usr/bin/env bash
# Checks a built Windows program file: a program of the expected kind for the
# expected machine that needs no DLL beyond those Windows itself ships, and
# imports only libraries that cannot be planted beside it. Every other library
# is loaded at run time from the system folder: an import of a library that is
# no KnownDLL (version, wininet, gdiplus, ...) would be looked for in the
# program's folder first, so an elevated start from a downloads folder would
# run a planted copy.
#   check-pe.sh EXE OBJDUMP [pei-i386|pei-x86-64] [gui|console]
set -euo pipefail
exe=${1:?exe}
objdump=${2:?objdump}
expected=${3:-}
kind=${4:-gui}

# comctl32 is bound to version 6 side by side through the program's manifest.
allowed=(kernel32 user32 gdi32 advapi32 shell32 ole32 oleaut32 shlwapi comdlg32 msvcrt comctl32)

headers=$("$objdump" -p "$exe")
format=$(printf '%s\n' "$headers" | sed -n 's/.*file format \(pei-[a-z0-9-]*\).*/\1/p' | head -n1)
status=0
if [ -n "$expected" ] && [ "$format" != "$expected" ]; then
  echo "FAIL: $exe is $format, expected $expected"; status=1
fi
case "$kind" in
  gui) subsystem=2 ;;
  console) subsystem=3 ;;
  *) echo "usage: $0 EXE OBJDUMP [FORMAT] [gui|console]" >&2; exit 2 ;;
esac
if ! grep -Eq "^Subsystem[[:space:]]+0+${subsystem}[[:space:]]" <<<"$headers"; then
  echo "FAIL: $exe is not a Windows $kind program"; status=1
fi
dlls=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
echo "$exe ($format) imports:" $dlls
for dll in $dlls; do
  case "$dll" in
    libstdc++*|libgcc*|libwinpthread*|*mingw*|zlib*|libz*)
      echo "FAIL: $exe needs $dll beside it"; status=1; continue ;;
  esac
  ok=0
  for name in "${allowed[@]}"; do
    [ "$dll" = "$name.dll" ] && ok=1 && break
  done
  if [ $ok -eq 0 ]; then
    echo "FAIL: $exe imports $dll, which is not on the allowed list (${allowed[*]})"; status=1
  fi
done
[ $status -eq 0 ] && echo "PASS"
exit $status
