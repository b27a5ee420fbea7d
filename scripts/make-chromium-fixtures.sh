#!/usr/bin/env bash
# Makes Chrome profiles with the real browser (Debian's chromium, headless, on
# a throwaway user-data folder) and keeps what it wrote, as test fixtures:
#
#   make-chromium-fixtures.sh [--out DIR] [--work DIR]
#
#   --out DIR   where the kept files go (default tests/fixtures/chromium/<major
#               version>/); an existing DIR is replaced only when this script
#               made it (it holds VERSION), else refused
#   --work DIR  keep the work folder there (it must not exist or be empty): the
#               whole user-data folder, the "External Extensions" files and the
#               .crx files they name, for a later start of the browser on the
#               same profiles; without it a temporary folder is used and removed
#
# What the profiles hold: the extensions under tests/fixtures/chromium-extensions,
# packed to .crx by chromium itself with keys made now (never kept), installed
# per user through "<user data>/External Extensions/<id>.json" (so they are
# external installs, as other software installs them); one of them pinned to
# the toolbar; a home page; two profiles ("Default" and "Profile 1") with their
# own names, the second also holding an unpacked extension of its own.
#
# What is kept, under DIR/User Data/: "Local State", each profile's
# "Preferences", "Secure Preferences" and the extensions' folders below
# "Extensions". DIR/VERSION says which browser wrote them; DIR/extensions.json
# names each extension's id, the pinned one and the home page, for the tests.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sources="$root/tests/fixtures/chromium-extensions"
out=""
work=""
while [ $# -gt 0 ]; do
  case "$1" in
  --out) out=${2:?--out needs a folder}; shift 2 ;;
  --work) work=${2:?--work needs a folder}; shift 2 ;;
  -h | --help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
  *) echo "usage: $0 [--out DIR] [--work DIR]" >&2; exit 2 ;;
  esac
done

fail() {
  # The browser's log goes with a temporary work folder: its end is shown first.
  if [ -n "${chromium_log:-}" ] && [ -s "$chromium_log" ]; then tail -n 20 "$chromium_log" >&2; fi
  echo "make-chromium-fixtures: $*" >&2
  exit 1
}
for tool in openssl python3; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh)"
done

# shellcheck source=chromium-headless.sh
. "$root/scripts/chromium-headless.sh"

# shellcheck source=fixture-support.sh
. "$root/scripts/fixture-support.sh"
take_work_folder chromium
finish() {
  chromium_teardown
  if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

chromium_setup "$work" || exit 1
version=$(chromium_version | sed 's/ *$//') || fail "$chromium_bin --version failed"
major=$(major_version "$version") || exit 1
[ -n "$out" ] || out="$root/tests/fixtures/chromium/$major"
echo "make-chromium-fixtures: $version, work folder $work"

userdata="$work/User Data"
external="$userdata/External Extensions"
mkdir -p "$work/src" "$work/keys" "$external"

homepage="https://start.quillmere.test/home.html"
default_name="Quillmere Home"
second_name="Quillmere Work"
externals=(pinned-action search-home new-tab plain)
pinned=pinned-action
unpacked=second-profile
declare -A ids versions

# Checks and edits of the browser's JSON files, in Python.
json_tool() { python3 - "$@" <<'EOF'
import json, sys

def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)

def settings(path):
    return load(path).get("extensions", {}).get("settings", {})

def require(ok, message):
    if not ok:
        sys.exit("make-chromium-fixtures: " + message)

command, args = sys.argv[1], sys.argv[2:]
if command == "external":  # FILE CRX VERSION : a per-user external install of that .crx
    with open(args[0], "w", encoding="utf-8") as f:
        json.dump({"external_crx": args[1], "external_version": args[2]}, f, indent=2)
elif command == "locations":  # PREFS LOCATION ID... : each id recorded with that location
    have = settings(args[0])
    for i in args[2:]:
        require(i in have, f"{args[0]}: extension {i} was not installed")
        require(have[i].get("location") == int(args[1]),
                f"{args[0]}: extension {i} has location {have[i].get('location')}, not {args[1]}")
elif command == "prepare":  # PREFS PINNED-ID HOMEPAGE : what the user set, written pretty-printed
    prefs = load(args[0])
    prefs.setdefault("extensions", {})["pinned_extensions"] = [args[1]]
    prefs["homepage"] = args[2]
    prefs["homepage_is_newtabpage"] = False
    prefs.setdefault("browser", {})["show_home_button"] = True
    with open(args[0], "w", encoding="utf-8") as f:
        json.dump(prefs, f, indent=3)
elif command == "name":  # PREFS NAME : a new profile's name, before its first start
    with open(args[0], "w", encoding="utf-8") as f:
        json.dump({"profile": {"name": args[1]}}, f, indent=3)
elif command == "kept":  # PREFS PINNED-ID HOMEPAGE : rewritten by the browser, keeping the pin and home page
    with open(args[0], "rb") as f:
        text = f.read()
    require(b"\n" not in text, f"{args[0]} was not rewritten by the browser (it is still pretty-printed)")
    prefs = json.loads(text)
    require(prefs.get("extensions", {}).get("pinned_extensions") == [args[1]],
            f"{args[0]}: the browser did not keep the pin: {prefs.get('extensions', {}).get('pinned_extensions')}")
    require(prefs.get("homepage") == args[2], f"{args[0]}: the browser did not keep the home page")
elif command == "profiles":  # LOCAL-STATE DIR=NAME... : each profile listed under the name it was given
    cache = load(args[0]).get("profile", {}).get("info_cache", {})
    for folder, name in (a.split("=", 1) for a in args[1:]):
        require(cache.get(folder, {}).get("name") == name,
                f"Local State names {folder!r} {cache.get(folder, {}).get('name')!r}, not {name!r}")
elif command == "loaded-from":  # PREFS PATH : the id of the extension loaded from that folder
    found = [i for i, s in settings(args[0]).items() if s.get("path") == args[1]]
    require(len(found) == 1, f"{args[0]}: no extension recorded as loaded from {args[1]}")
    print(found[0])
elif command == "index":  # OUT VERSION HOMEPAGE PINNED NAME=ID... : what the tests look up
    index = {"chromium": args[1], "homepage": args[2], "pinned": args[3],
             "extensions": dict(a.split("=", 1) for a in args[4:])}
    with open(args[0], "w", encoding="utf-8") as f:
        json.dump(index, f, indent=2)
        f.write("\n")
else:
    sys.exit("json_tool: unknown command " + command)
EOF
}

# Chrome's id of a key: the first 16 bytes of the SHA-256 of the public key's
# DER form, each hex digit written as a letter from a to p.
key_id() { openssl pkey -in "$1" -pubout -outform DER 2>/dev/null | sha256sum | cut -c1-32 | tr '0-9a-f' 'a-p'; }
manifest_version() { python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$1/manifest.json"; }

for name in "${externals[@]}" "$unpacked"; do
  [ -f "$sources/$name/manifest.json" ] || fail "no extension sources in $sources/$name"
  cp -r "$sources/$name" "$work/src/$name"
  versions[$name]=$(manifest_version "$work/src/$name")
done

# Packed by the browser itself, each with a key of its own made now.
mapfile -t pack_flags < <(chromium_flags)
for name in "${externals[@]}"; do
  key="$work/keys/$name.pem"
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$key" 2>/dev/null || fail "openssl could not make a key"
  ids[$name]=$(key_id "$key")
  env "${chromium_env[@]}" timeout 120 "$chromium_bin" "${pack_flags[@]}" --user-data-dir="$work/pack" \
    --pack-extension="$work/src/$name" --pack-extension-key="$key" </dev/null >>"$chromium_log" 2>&1 ||
    fail "chromium could not pack $name"
  [ -s "$work/src/$name.crx" ] || fail "chromium wrote no $name.crx"
  json_tool external "$external/${ids[$name]}.json" "$work/src/$name.crx" "${versions[$name]}"
done
rm -rf "$work/pack"

external_ids=()
for name in "${externals[@]}"; do external_ids+=("${ids[$name]}"); done
default="$userdata/Default"
second="$userdata/Profile 1"

# The browser has unpacked this many extensions into the profile's folder.
extensions_ready() { [ "$(ls -d "$1"/Extensions/*/*/manifest.json 2>/dev/null | wc -l)" -ge "$2" ]; }

# 1. The first start installs the external extensions into "Default", a
#    profile named before it (as for the second one below).
mkdir -p "$default"
json_tool name "$default/Preferences" "$default_name"
echo "make-chromium-fixtures: installing ${externals[*]} from External Extensions"
chromium_session "$userdata" Default 3 "extensions_ready '$default' ${#external_ids[@]}" || fail "the first start failed"
json_tool locations "$default/Preferences" 2 "${external_ids[@]}"

# 2. The user pins one extension and sets a home page; the browser rewrites the
#    file its own way and must keep both.
json_tool prepare "$default/Preferences" "${ids[$pinned]}" "$homepage"
chromium_session "$userdata" Default 3 || fail "the start with the pin failed"
json_tool kept "$default/Preferences" "${ids[$pinned]}" "$homepage"

# 3. A second profile, named before its first start, with an unpacked extension
#    of its own (the external ones come to every profile of the user).
mkdir -p "$second"
json_tool name "$second/Preferences" "$second_name"
chromium_session "$userdata" "Profile 1" 3 "extensions_ready '$second' ${#external_ids[@]}" \
  -- --load-extension="$work/src/$unpacked" || fail "the start of the second profile failed"
json_tool locations "$second/Preferences" 2 "${external_ids[@]}"
json_tool profiles "$userdata/Local State" "Default=$default_name" "Profile 1=$second_name"

# What is kept: the browser's settings files and the extensions' own files.
tmp_out="$work/out"
mkdir -p "$tmp_out/User Data"
cp "$userdata/Local State" "$tmp_out/User Data/"
for profile in Default "Profile 1"; do
  mkdir -p "$tmp_out/User Data/$profile/Extensions"
  cp "$userdata/$profile/Preferences" "$tmp_out/User Data/$profile/"
  if [ -f "$userdata/$profile/Secure Preferences" ]; then cp "$userdata/$profile/Secure Preferences" "$tmp_out/User Data/$profile/"; fi
  for folder in "$userdata/$profile/Extensions"/*; do
    # Only the extensions' folders, named by their ids (not the browser's "Temp").
    if [[ ${folder##*/} =~ ^[a-p]{32}$ ]]; then cp -r "$folder" "$tmp_out/User Data/$profile/Extensions/"; fi
  done
done
unpacked_id=$(json_tool loaded-from "$second/Preferences" "$work/src/$unpacked")
{
  echo "$version"
  echo "written by scripts/make-chromium-fixtures.sh: chromium --headless on a throwaway user-data folder," \
    "extensions installed per user through External Extensions, ended with SIGTERM"
} >"$tmp_out/VERSION"
index_args=()
for name in "${externals[@]}"; do index_args+=("$name=${ids[$name]}"); done
index_args+=("$unpacked=$unpacked_id")
json_tool index "$tmp_out/extensions.json" "$version" "$homepage" "$pinned" "${index_args[@]}"

if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
  [ -f "$out/VERSION" ] && [ -f "$out/extensions.json" ] || fail "$out exists and was not made by this script; not replacing it"
  rm -rf "$out"
fi
mkdir -p "$(dirname "$out")"
rm -rf "$out"
mv "$tmp_out" "$out"
echo "make-chromium-fixtures: wrote $out ($(du -sh "$out" | cut -f1))"
