#!/usr/bin/env bash
# Checks that the 32-bit program's SSE2 code stays inside the SSE2 Preferences
# reader. That object also holds its own copies of shared inline functions
# and templates, and the linker may keep any copy for every caller: a copy
# with SSE2 instructions would fault on a processor without SSE2.
#   check-sse2-code.sh OBJDUMP OBJECT...   (the objects of the catalogue's core)
set -euo pipefail
objdump=${1:?objdump}
shift
object=
for candidate in "$@"; do
  case $candidate in *ChromePreferencesReaderSse2.cpp.obj | *ChromePreferencesReaderSse2.cpp.o) object=$candidate ;; esac
done
[ -n "$object" ] || { echo "FAIL: no object of the SSE2 Preferences reader among the catalogue's"; exit 1; }
# Each function that uses an SSE register, once.
users=$("$objdump" -d -C --no-show-raw-insn "$object" |
  awk '/^[0-9a-f]+ <.*>:$/ { name = $0 } /%xmm/ { print name }' | sort -u)
[ -n "$users" ] || { echo "FAIL: $object uses no SSE2 at all; is it still the SSE2 build?"; exit 1; }
strays=$(grep -v -e 'quillmere_rapidjson_sse2' -e 'PreferencesParsers::Sse2' <<<"$users" || true)
if [ -n "$strays" ]; then
  echo "FAIL: SSE2 code outside the SSE2 reader's own functions in $object:"
  echo "$strays"
  exit 1
fi
echo "ok: SSE2 code only in the SSE2 reader ($(wc -l <<<"$users") functions)"
