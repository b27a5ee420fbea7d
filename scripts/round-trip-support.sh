# Shared by the real-browser round trips (check-*-round-trip.sh), sourced after
# they set wine_env, wine_dir, shell_exe, work and marker: their exits, their
# own work folder, the stand-in desktop shell and the prefix's folders.
# shellcheck shell=bash

skip() { echo "SKIP: $*"; exit 77; }
die() { echo "FAIL: $*" >&2; exit 1; }

# What a round trip makes carries its marker, so that a run cut short is
# cleaned up by the next one; anything else found in those places is not ours.
claim_work() {
  if [ -e "$work" ]; then
    [ -f "$work/$marker" ] || die "$work exists and was not made by this test; not touching it"
    rm -rf "$work"
  fi
  mkdir -p "$work" && touch "$work/$marker"
  work=$(cd "$work" && pwd)
}

# Wine runs no desktop shell, and without one quillmere-cli has no user's rights
# to change the user's places with (on Windows it takes them from Explorer's
# desktop): the stand-in shell of the demo runs while quillmere-cli does.
shell_pid=""
start_shell() {
  rm -f "$work/shell-ready"
  local ready="Z:$work/shell-ready"
  bash "$wine_env" run "$wine_dir" "$shell_exe" "${ready//\//\\}" </dev/null >/dev/null 2>&1 &
  shell_pid=$!
  for _ in $(seq 1 200); do [ -f "$work/shell-ready" ] && return 0; sleep 0.1; done
  die "the stand-in desktop shell did not start"
}
stop_shell() {
  [ -n "$shell_pid" ] || return 0
  kill "$shell_pid" 2>/dev/null
  wait "$shell_pid" 2>/dev/null
  shell_pid=""
}

# The Linux path of a folder the prefix names by an environment variable
# (LOCALAPPDATA, APPDATA), without its closing "/".
prefix_folder() {
  local windows unix
  windows=$(bash "$wine_env" run "$wine_dir" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r' | tail -n 1)
  case "$windows" in [A-Za-z]:\\*) ;; *) die "Wine did not name %$1% (got '$windows')" ;; esac
  unix=$(bash "$wine_env" run "$wine_dir" winepath -u "$windows" 2>/dev/null | tr -d '\r' | tail -n 1)
  unix=${unix%/}
  [ -d "$unix" ] || die "winepath gave '$unix' for $windows, which is no folder"
  echo "$unix"
}
