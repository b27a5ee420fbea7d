#!/usr/bin/env bash
# Checks the setup program's file without running it: a 32-bit Windows GUI
# program that asks for elevation and carries the program's name and version.
# (Hosts that cannot run 32-bit programs check no more than this.)
#   check-setup.sh SETUP OBJDUMP VERSION
set -euo pipefail
setup=${1:?setup program}
objdump=${2:?objdump}
version=${3:?version}
strings=${objdump%objdump}strings

status=0
fail() { echo "FAIL: $setup: $*"; status=1; }

headers=$("$objdump" -p "$setup")
grep -q 'file format pei-i386' <<<"$headers" || fail "not a 32-bit Windows program"
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers" || fail "not a GUI program"
grep -q 'requestedExecutionLevel level="requireAdministrator"' <("$strings" "$setup") ||
  fail "does not ask for elevation"
# Version texts are UTF-16: each name is followed by its value.
texts=$("$strings" -el -n 3 "$setup")
for pair in "ProductName=Quillmere" "CompanyName=Tessaline" "ProductVersion=$version" "FileVersion=$version"; do
  grep -A1 -x "${pair%%=*}" <<<"$texts" | grep -qx "${pair#*=}" || fail "no version text $pair"
done
[ "$status" = 0 ] && echo "ok: $setup"
exit "$status"
