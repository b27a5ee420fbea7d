#!/usr/bin/env bash
# Sets up this machine, builds every preset and runs every test:
#   native       the pure core under AddressSanitizer and UndefinedBehaviorSanitizer
#   windows      quillmere.exe for 32-bit Windows; its tests run under Wine where
#                this host can run 32-bit programs, else only the file checks
#   windows-x64  the same sources for 64-bit Windows, all tests under Wine
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh || exit 1

failed=()
summary=()
run_preset() {
  local preset=$1
  tests_ran=0
  shift
  echo "=== $preset"
  if ! cmake --preset "$preset" >"build-$preset.log" 2>&1; then
    cat "build-$preset.log"; failed+=("$preset (configure)"); return
  fi
  rm -f "build-$preset.log"
  if ! cmake --build --preset "$preset"; then failed+=("$preset (build)"); return; fi
  tests_ran=1
  if ! ctest --preset "$preset" "$@"; then failed+=("$preset (tests)"); fi
}
# What a preset's run exercised, for the reader of any log.
note() {
  if [ "$tests_ran" = 1 ]; then summary+=("$1"); else summary+=("${1%%:*}: NOTHING ran (it did not build)"); fi
}

run_preset native
note "native: pure-core tests under ASan/UBSan and the fuzz corpus replays ran"
if bash scripts/wine-env.sh can-run-32 build/windows/wine; then
  run_preset windows
  note "windows: the 32-bit program's Wine tests ran (32-bit quillmere.exe exercised)"
else
  echo "note: this host cannot run 32-bit programs, so the 32-bit build's Wine tests are left to windows-x64"
  run_preset windows -LE wine
  note "windows: only the file checks ran (the programs' and the setup program's); this host cannot run 32-bit programs, so the 32-bit program's Wine tests, the setup program's included, did NOT run"
fi
run_preset windows-x64
note "windows-x64: the 64-bit build's Wine tests ran"

echo "=== what ran"
for line in "${summary[@]}"; do echo "$line"; done
if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
