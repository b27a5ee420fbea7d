#!/usr/bin/env bash
# Builds the benchmarks and runs them under Wine, printing their figures. Each
# benchmark also starts itself once per side to measure that side's peak
# memory in a process of its own.
#   bash scripts/bench.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
preset=windows
bash scripts/wine-env.sh can-run-32 build/bench || preset=windows-x64
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --target catalogue_bench chrome_bench firefox_bench window_bench
dir="build/$preset/bench-wine"
bash scripts/wine-env.sh start "$dir" >/dev/null
trap 'bash scripts/wine-env.sh stop "$dir" >/dev/null' EXIT
bash scripts/wine-env.sh run "$dir" "build/$preset/bin/catalogue_bench.exe" "${1:-5}"
bash scripts/wine-env.sh run "$dir" "build/$preset/bin/chrome_bench.exe" "${1:-5}"
bash scripts/wine-env.sh run "$dir" "build/$preset/bin/firefox_bench.exe" "${1:-5}"
bash scripts/wine-env.sh run "$dir" "build/$preset/bin/window_bench.exe" "${1:-5}"
