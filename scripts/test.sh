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
run_preset() {
  local preset=$1
  shift
  echo "=== $preset"
  if ! cmake --preset "$preset" >"build-$preset.log" 2>&1; then
    cat "build-$preset.log"; failed+=("$preset (configure)"); return
  fi
  rm -f "build-$preset.log"
  if ! cmake --build --preset "$preset"; then failed+=("$preset (build)"); return; fi
  if ! ctest --preset "$preset" "$@"; then failed+=("$preset (tests)"); fi
}

run_preset native
if bash scripts/wine-env.sh can-run-32 build/windows/wine; then
  run_preset windows
else
  echo "note: this host cannot run 32-bit programs, so the 32-bit build's Wine tests are left to windows-x64"
  run_preset windows -LE wine
fi
run_preset windows-x64

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all presets passed"
