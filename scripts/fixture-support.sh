# Shared by the scripts that make fixtures with a real browser
# (make-*-fixtures.sh), sourced after they define fail().
# shellcheck shell=bash

# The work folder: the one asked for (new or empty, kept afterwards) or a
# temporary one named after the browser (removed at the end: keep_work=0).
take_work_folder() {
  keep_work=0
  if [ -n "$work" ]; then
    if [ -e "$work" ] && [ -n "$(ls -A "$work")" ]; then fail "$work is not empty; the work folder must be new"; fi
    mkdir -p "$work"
    work=$(cd "$work" && pwd)
    keep_work=1
  else
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1-fixtures.XXXXXX")
  fi
}

# The major version in a browser's --version line ("Mozilla Firefox 153.0.1esr" → 153).
major_version() {
  local major
  major=$(echo "$1" | sed -n 's/^[^0-9]*\([0-9][0-9]*\)\..*/\1/p')
  [ -n "$major" ] || fail "cannot read a version from: $1"
  echo "$major"
}
