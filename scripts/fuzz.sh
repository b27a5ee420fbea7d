#!/usr/bin/env bash
# Long random fuzzing, outside the test run (the tests replay the fixed corpus).
#   [FUZZ_TARGETS="target …"] bash scripts/fuzz.sh [RUNS] [SEED] [--merge]
# Builds the native preset and runs every libFuzzer target for RUNS inputs
# (default 10,000,000) from SEED (default: a fresh one, printed), starting from
# the kept corpus in tests/fuzz/corpus/<target>. New inputs land in
# build/fuzz/<target>; a fault's input in build/fuzz/artifacts. With --merge,
# the inputs that add coverage are merged into the kept corpus afterwards:
# commit them, and always commit an input that found a fault.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10000000}
seed=${2:-$(( $(date +%s) % 100000 + 1 ))}
merge=${3:-}
# FUZZ_TARGETS="a b" runs only those.
read -r -a targets <<<"${FUZZ_TARGETS:-chrome_preferences_fuzz chrome_secure_preferences_fuzz chrome_settings_edit_fuzz chrome_local_state_fuzz zip_reader_fuzz version_block_fuzz path_rules_fuzz firefox_addons_fuzz firefox_addons_edit_fuzz webextension_manifest_fuzz webextension_messages_fuzz firefox_prefs_fuzz picture_header_fuzz png_picture_fuzz registry_copy_fuzz file_copy_fuzz quarantine_manifest_fuzz}"

cmake --preset native >/dev/null && cmake --build --preset native --target "${targets[@]}" || exit 1
mkdir -p build/fuzz/artifacts
status=0
for target in "${targets[@]}"; do
  corpus=tests/fuzz/corpus/$target
  work=build/fuzz/$target
  mkdir -p "$work" "$corpus"
  dict=tests/fuzz/${target%_fuzz}.dict
  dict_arg=()
  [ -f "$dict" ] && dict_arg=(-dict="$dict")
  echo "=== $target: $runs inputs, seed $seed"
  if build/native/bin/$target -runs="$runs" -seed="$seed" -max_len=4096 "${dict_arg[@]}" \
      -artifact_prefix=build/fuzz/artifacts/ -print_final_stats=1 "$work" "$corpus" >"build/fuzz/$target.log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "build/fuzz/$target.log"
  else
    echo "FAULT in $target (see build/fuzz/$target.log and build/fuzz/artifacts)"
    tail -n 30 "build/fuzz/$target.log"
    status=1
  fi
  if [ "$merge" = "--merge" ]; then
    build/native/bin/$target -merge=1 "$corpus" "$work" >"build/fuzz/$target.merge.log" 2>&1
    echo "kept corpus: $(ls "$corpus" | wc -l) inputs"
  fi
done
exit $status
