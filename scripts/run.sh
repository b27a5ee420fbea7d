#!/usr/bin/env bash
# Sets up this machine, builds quillmere.exe and starts it under Wine, in a
# demo prefix of its own (build/demo) furnished with a few toolbars of each
# kind; first it prints what quillmere-cli finds there. Without a display it
# runs headless under Xvfb and saves a screenshot to build/demo/screenshot.png.
#
#   QUILLMERE_RUN_SECONDS=N  end the program after N seconds (default: run until closed)
#   QUILLMERE_REPORT_URL     where usage reports go (default: nowhere, a closed local port)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The 32-bit program is the product; a host that cannot run 32-bit programs
# runs the 64-bit build of the same sources.
preset=windows
if ! bash scripts/wine-env.sh can-run-32 build/demo; then
  echo "note: this host cannot run 32-bit programs; starting the 64-bit build"
  preset=windows-x64
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target quillmere quillmere-cli demo_shell demo_uninstaller

export QUILLMERE_REPORT_URL=${QUILLMERE_REPORT_URL:-http://127.0.0.1:9}
demo=build/demo
bash scripts/wine-env.sh start "$demo"
# A fresh demo prefix is no real machine: it gets a few toolbars of each kind.
bash scripts/demo-machine.sh "$demo" "build/$preset/bin"
echo "What the catalogue finds on this machine (quillmere-cli scan):"
bash scripts/wine-env.sh run "$demo" "build/$preset/bin/quillmere-cli.exe" scan || true
cleanup() {
  [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "${shell_pid:-}" ] && kill "$shell_pid" 2>/dev/null || true
  bash scripts/wine-env.sh stop "$demo" >/dev/null
}
trap cleanup EXIT INT TERM

# Wine starts no desktop shell; a stand-in takes its place, as Explorer's
# desktop does on Windows, so that per-user uninstallers can be run with the
# user's rights and the demo's per-user entries removed.
rm -f "$demo/shell-ready"
ready="Z:$(cd "$demo" && pwd)/shell-ready"
bash scripts/wine-env.sh run "$demo" "build/$preset/bin/demo_shell.exe" "${ready//\//\\}" &
shell_pid=$!
for _ in $(seq 1 100); do [ -f "$demo/shell-ready" ] && break; sleep 0.1; done
[ -f "$demo/shell-ready" ] || echo "note: the stand-in desktop shell did not start; per-user entries cannot be removed"

bash scripts/wine-env.sh run "$demo" "build/$preset/bin/quillmere.exe" "$@" &
program_pid=$!

if [ -z "${DISPLAY:-}" ]; then
  sleep 5
  DISPLAY=$(cat "$demo/display") import -window root "$demo/screenshot.png" 2>/dev/null &&
    echo "screenshot: $demo/screenshot.png"
fi

if [ -n "${QUILLMERE_RUN_SECONDS:-}" ]; then
  for _ in $(seq 1 "$QUILLMERE_RUN_SECONDS"); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 1
  done
else
  echo "Quillmere is running; close its window or press Ctrl+C to stop."
  wait "$program_pid" || true
fi
