#!/usr/bin/env bash
# Makes a Firefox profile with the real browser (Debian's firefox-esr, headless,
# on a throwaway profile folder) and keeps what it wrote, as test fixtures:
#
#   make-firefox-fixtures.sh [--out DIR] [--work DIR]
#
#   --out DIR   where the kept files go (default tests/fixtures/firefox/<major
#               version>/); an existing DIR is replaced only when this script
#               made it (it holds VERSION and index.json), else refused
#   --work DIR  keep the work folder there (it must not exist or be empty): the
#               whole profile as the browser left it, for a later start of the
#               browser on it; without it a temporary folder is used and removed
#
# What the profile holds: the add-ons under tests/fixtures/firefox-extensions,
# each zipped to an .xpi named by its id and placed in the profile's own
# "extensions" folder (as other software installs them); user.js lets unsigned
# add-ons load, enables them as found and keeps the browser quiet and offline.
# Nothing else is set: the home page comes from the home-page add-on, and the
# toolbar buttons are placed by the browser itself.
#
# What is kept, in the shape of Windows' "%APPDATA%\Mozilla\Firefox": DIR/profiles.ini
# (written here, as Firefox writes it for a profile of its own folder), and
# under DIR/Profiles/<profile>/ the browser's extensions.json and prefs.js, the
# user.js and the .xpi files. DIR/VERSION says which browser wrote them;
# DIR/index.json names each add-on's id, the toolbar button and the home page.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
sources="$root/tests/fixtures/firefox-extensions"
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
  if [ -n "${firefox_log:-}" ] && [ -s "$firefox_log" ]; then tail -n 20 "$firefox_log" >&2; fi
  echo "make-firefox-fixtures: $*" >&2
  exit 1
}
command -v python3 >/dev/null || fail "python3 is missing (scripts/setup.sh)"

# shellcheck source=firefox-headless.sh
. "$root/scripts/firefox-headless.sh"

# shellcheck source=fixture-support.sh
. "$root/scripts/fixture-support.sh"
take_work_folder firefox
finish() {
  firefox_teardown
  if [ "$keep_work" = 0 ]; then rm -rf "$work"; fi
}
trap finish EXIT
trap 'exit 130' INT TERM

firefox_setup "$work/browser" || exit 1
version=$(firefox_version | sed 's/ *$//') || fail "$firefox_bin --version failed"
major=$(major_version "$version") || exit 1
[ -n "$out" ] || out="$root/tests/fixtures/firefox/$major"
echo "make-firefox-fixtures: $version, work folder $work"

firefox_root="$work/Firefox"
profile_name="quillmere.default-esr"
profile="$firefox_root/Profiles/$profile_name"
homepage="https://start.quillmere.test/home.html"
# The add-ons with a toolbar button come first: the checks take the first ones as the buttons.
names=(toolbar-button guid-button home-page new-tab plain)
buttons=2
toolbar_button=toolbar-button
declare -A ids

# Packing, the profile's files and the checks of what the browser wrote, in Python.
json_tool() { python3 - "$@" <<'EOF'
import json, os, re, sys, zipfile

def load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)

def require(ok, message):
    if not ok:
        sys.exit("make-firefox-fixtures: " + message)

def prefs(path):
    """The user_pref lines of a prefs.js, as a dict of their JSON values."""
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'user_pref\((".*?(?<!\\)"), (.*)\);$', line.rstrip("\n"))
            if m:
                found[json.loads(m.group(1))] = json.loads(m.group(2))
    return found

def widget(addon_id):
    # Firefox's id of an add-on's toolbar button.
    return re.sub(r"[^a-z0-9_-]", "_", addon_id.lower()) + "-browser-action"

def active(path, ids):
    """Why extensions.json does not list those ids active from the profile, or ''."""
    if not os.path.exists(path):
        return f"no {path}"
    try:
        addons = {a.get("id"): a for a in load(path).get("addons", [])}
    except ValueError:
        return f"{path} is not JSON (yet)"
    for i in ids:
        a = addons.get(i)
        if a is None:
            return f"{i} is not listed"
        if a.get("location") != "app-profile" or not a.get("active") or a.get("userDisabled"):
            return f"{i} is not active from the profile: {a.get('location')} active={a.get('active')}"
    return ""

def placed(path, ids):
    """Why prefs.js does not show those add-ons' buttons on the navigation bar, or ''."""
    if not os.path.exists(path):
        return f"no {path}"
    state = prefs(path).get("browser.uiCustomization.state")
    if state is None:
        return "no browser.uiCustomization.state"
    nav = json.loads(state).get("placements", {}).get("nav-bar", [])
    missing = [widget(i) for i in ids if widget(i) not in nav]
    return f"not on the nav-bar: {missing}" if missing else ""

command, args = sys.argv[1], sys.argv[2:]
if command == "id":  # SOURCE : the add-on's id from its manifest
    print(load(os.path.join(args[0], "manifest.json"))["browser_specific_settings"]["gecko"]["id"])
elif command == "pack":  # SOURCE XPI : the folder zipped, in a fixed order with fixed dates
    with zipfile.ZipFile(args[1], "w", zipfile.ZIP_DEFLATED) as z:
        for base, dirs, files in os.walk(args[0]):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(base, name)
                info = zipfile.ZipInfo(os.path.relpath(path, args[0]).replace(os.sep, "/"), (2020, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                with open(path, "rb") as f:
                    z.writestr(info, f.read())
elif command == "ready":  # PROFILE BUTTONS IDS... : every add-on active, BUTTONS first ids placed
    count = int(args[1])
    sys.exit(1 if active(os.path.join(args[0], "extensions.json"), args[2:]) or
             placed(os.path.join(args[0], "prefs.js"), args[2:2 + count]) else 0)
elif command == "written":  # PROFILE HOMEPAGE BUTTONS IDS... : what a clean end must have left
    count = int(args[2])
    require(not (why := active(os.path.join(args[0], "extensions.json"), args[3:])), why)
    require(not (why := placed(os.path.join(args[0], "prefs.js"), args[3:3 + count])), why)
    home = prefs(os.path.join(args[0], "prefs.js")).get("browser.startup.homepage")
    require(home == args[1], f"browser.startup.homepage is {home!r}, not the home-page add-on's {args[1]!r}")
elif command == "index":  # OUT VERSION PROFILE HOMEPAGE BUTTON NAME=ID... : what the tests look up
    index = {"firefox": args[1], "profile": args[2], "homepage": args[3], "toolbar_button": args[4],
             "add_ons": dict(a.split("=", 1) for a in args[5:])}
    with open(args[0], "w", encoding="utf-8") as f:
        json.dump(index, f, indent=2)
        f.write("\n")
else:
    sys.exit("json_tool: unknown command " + command)
EOF
}

mkdir -p "$profile/extensions"
for name in "${names[@]}"; do
  [ -f "$sources/$name/manifest.json" ] || fail "no add-on sources in $sources/$name"
  ids[$name]=$(json_tool id "$sources/$name") || fail "$name/manifest.json names no gecko id"
  json_tool pack "$sources/$name" "$profile/extensions/${ids[$name]}.xpi"
done
firefox_user_prefs >"$profile/user.js"
# As Firefox writes it on Windows for its own profile folder.
printf '[Profile0]\r\nName=default-esr\r\nIsRelative=1\r\nPath=Profiles/%s\r\nDefault=1\r\n\r\n[General]\r\nStartWithLastProfile=1\r\nVersion=2\r\n' \
  "$profile_name" >"$firefox_root/profiles.ini"

all_ids=()
for name in "${names[@]}"; do all_ids+=("${ids[$name]}"); done

# One start installs every add-on and places the buttons; the quit command
# makes it write its files as a user's quit would.
echo "make-firefox-fixtures: installing ${names[*]} from the profile's extensions folder"
firefox_session "$profile" "json_tool ready '$profile' $buttons ${all_ids[*]@Q}" || fail "the start failed"
json_tool written "$profile" "$homepage" "$buttons" "${all_ids[@]}"

tmp_out="$work/out"
kept="$tmp_out/Profiles/$profile_name"
mkdir -p "$kept/extensions"
cp "$firefox_root/profiles.ini" "$tmp_out/"
cp "$profile/extensions.json" "$profile/prefs.js" "$profile/user.js" "$kept/"
for name in "${names[@]}"; do cp "$profile/extensions/${ids[$name]}.xpi" "$kept/extensions/"; done
{
  echo "$version"
  echo "written by scripts/make-firefox-fixtures.sh: firefox-esr --headless --marionette on a throwaway profile," \
    "add-ons placed as .xpi files in the profile's extensions folder, ended by Marionette's quit command;" \
    "profiles.ini written by the script"
} >"$tmp_out/VERSION"
index_args=()
for name in "${names[@]}"; do index_args+=("$name=${ids[$name]}"); done
json_tool index "$tmp_out/index.json" "$version" "Profiles/$profile_name" "$homepage" "$toolbar_button" "${index_args[@]}"

if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
  [ -f "$out/VERSION" ] && [ -f "$out/index.json" ] || fail "$out exists and was not made by this script; not replacing it"
  rm -rf "$out"
fi
mkdir -p "$(dirname "$out")"
rm -rf "$out"
mv "$tmp_out" "$out"
echo "make-firefox-fixtures: wrote $out ($(du -sh "$out" | cut -f1))"
