#!/usr/bin/env bash
# The round trip through the real browser: a profile that Firefox wrote is laid
# out where Firefox keeps its profiles in the Wine prefix, quillmere-cli lists
# it and removes the toolbar-button add-on there under Wine, and then Linux
# Firefox ESR is started on that same profile, twice. The add-on must be gone
# and stay gone (its .xpi not installed again), and the other add-ons, their
# toolbar button and the home page must stay.
#
#   check-firefox-round-trip.sh [--simulate-removal [--leave-xpi]] WINE_DIR QUILLMERE_CLI DEMO_SHELL WORK_DIR POINTER_BYTES
#
# WINE_DIR is the tests' Wine folder (scripts/wine-env.sh, started by CTest);
# DEMO_SHELL the stand-in desktop shell (demo_shell.exe); WORK_DIR a folder of
# this test's own in the build folder, made and removed here.
# --simulate-removal removes the add-on as the program is to (its .xpi deleted,
# its entry taken out of extensions.json) with Python instead of quillmere-cli,
# which then is not run: the browser's half of the trip checked on its own.
# --leave-xpi makes that removal leave the .xpi behind, a removal the checks
# must fail. Exit codes: 0 passed, 1 failed, 77 skipped (no firefox-esr, or a
# host that cannot run the program).
set -uo pipefail

simulate=0 leave_xpi=0
while [ $# -gt 0 ]; do
  case "$1" in
  --simulate-removal) simulate=1; shift ;;
  --leave-xpi) leave_xpi=1; shift ;;
  *) break ;;
  esac
done
wine_dir=${1:?Wine folder}
cli=${2:?quillmere-cli.exe}
shell_exe=${3:?demo_shell.exe}
work=${4:?work folder}
pointer_bytes=${5:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
wine_env="$root/scripts/wine-env.sh"
marker=.firefox-round-trip

# shellcheck source=round-trip-support.sh
. "$root/scripts/round-trip-support.sh"

[ "$leave_xpi" = 0 ] || [ "$simulate" = 1 ] || die "--leave-xpi goes with --simulate-removal"
# shellcheck source=firefox-headless.sh
. "$root/scripts/firefox-headless.sh"
if [ "$simulate" = 0 ] && [ "$pointer_bytes" = 4 ] && ! bash "$wine_env" can-run-32 "$wine_dir"; then
  skip "this host cannot run 32-bit Windows programs"
fi
command -v python3 >/dev/null || die "python3 is missing"

claim_work
firefox_dir="" mozilla="" firefox="" made_mozilla=0 made_firefox=0

# Only what this test made goes: the profiles.ini and Profiles folder it laid
# out (both marked by the marker file beside them), and the folders above them
# when it made those.
cleanup() {
  stop_shell
  firefox_teardown
  if [ -n "$firefox_dir" ] && [ -f "$firefox_dir/$marker" ]; then
    rm -rf "$firefox_dir/Profiles" "$firefox_dir/profiles.ini" "$firefox_dir/$marker"
  fi
  [ "$made_firefox" = 1 ] && rmdir "$firefox" 2>/dev/null
  [ "$made_mozilla" = 1 ] && rmdir "$mozilla" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

firefox_setup "$work/browser" 2>/dev/null || skip "firefox-esr is not installed (scripts/setup.sh installs it)"

# Firefox's folder in the prefix: the user's roaming application data + Mozilla\Firefox.
appdata_unix=$(prefix_folder APPDATA) || exit 1
mozilla="$appdata_unix/Mozilla"
firefox="$mozilla/Firefox"
if [ -e "$firefox/profiles.ini" ] || [ -e "$firefox/Profiles" ]; then
  [ -f "$firefox/$marker" ] || die "$firefox already holds profiles that are not this test's; not touching them"
  rm -rf "$firefox/Profiles" "$firefox/profiles.ini"
fi
[ -e "$mozilla" ] || made_mozilla=1
[ -e "$firefox" ] || made_firefox=1
mkdir -p "$firefox" && touch "$firefox/$marker"
firefox_dir=$firefox

# A profile made afresh, laid out whole as the browser left it (its startup
# cache of the add-ons' places included), with the fixtures' profiles.ini.
echo "--- making a profile with the real browser"
bash "$root/scripts/make-firefox-fixtures.sh" --work "$work/made" --out "$work/fixture" || die "the profile could not be made"
index="$work/fixture/index.json"
profile_rel=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["profile"])' "$index")
cp "$work/fixture/profiles.ini" "$firefox/"
mkdir -p "$firefox/${profile_rel%/*}"
cp -r "$work/made/Firefox/$profile_rel" "$firefox/$profile_rel"
# The lock of the browser that made it is no part of a profile copied elsewhere.
rm -f "$firefox/$profile_rel/lock" "$firefox/$profile_rel/.parentlock"
profile="$firefox/$profile_rel"
button_id=$(python3 -c 'import json,sys; i=json.load(open(sys.argv[1])); print(i["add_ons"][i["toolbar_button"]])' "$index")
echo "profile laid out in $profile; the toolbar button's add-on is $button_id"

failures=0
note_failures() { failures=$((failures + $1)); }

# Every check of the profile at one stage; prints each failure and the count.
check_profile() {
  python3 - "$profile" "$index" "$1" <<'EOF'
import json, os, re, sys

profile, index_path, stage = sys.argv[1:]
index = json.load(open(index_path))
ids = index["add_ons"]
removed = ids[index["toolbar_button"]]
failed = []

def fail(text):
    failed.append(text)
    print(f"FAIL {stage}: {text}")

def prefs(path):
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = re.match(r'user_pref\((".*?(?<!\\)"), (.*)\);$', line.rstrip("\n"))
            if m:
                found[json.loads(m.group(1))] = json.loads(m.group(2))
    return found

def widget(addon_id):
    return re.sub(r"[^a-z0-9_-]", "_", addon_id.lower()) + "-browser-action"

def xpi(addon_id):
    return os.path.exists(os.path.join(profile, "extensions", addon_id + ".xpi"))

addons = {}
try:
    with open(os.path.join(profile, "extensions.json"), encoding="utf-8") as f:
        addons = {a.get("id"): a for a in json.load(f).get("addons", []) if isinstance(a, dict)}
except (OSError, ValueError) as error:
    fail(f"extensions.json cannot be read ({error})")
settings = {}
try:
    settings = prefs(os.path.join(profile, "prefs.js"))
except (OSError, ValueError) as error:
    fail(f"prefs.js cannot be read ({error})")

# The removed add-on: no entry, no .xpi.
if removed in addons:
    fail(f"extensions.json still lists {removed} (the removed add-on), active={addons[removed].get('active')}")
if xpi(removed):
    fail(f"extensions/{removed}.xpi (the removed add-on) is still there")

# Everything else stays: the other add-ons active from the profile, the other
# button on the navigation bar, the home page.
for name, addon_id in ids.items():
    if addon_id == removed:
        continue
    entry = addons.get(addon_id)
    if entry is None:
        fail(f"the {name} add-on {addon_id} is gone from extensions.json")
    elif not entry.get("active") or entry.get("location") != "app-profile":
        fail(f"the {name} add-on {addon_id} is no longer active from the profile "
             f"(location {entry.get('location')}, active {entry.get('active')})")
    if not xpi(addon_id):
        fail(f"the {name} add-on's extensions/{addon_id}.xpi is gone")
state = settings.get("browser.uiCustomization.state")
nav = json.loads(state).get("placements", {}).get("nav-bar", []) if isinstance(state, str) else []
if widget(ids["guid-button"]) not in nav:
    fail(f"the guid-button add-on's button {widget(ids['guid-button'])} is no longer on the nav-bar")
if settings.get("browser.startup.homepage") != index["homepage"]:
    fail(f'prefs.js "browser.startup.homepage" is {settings.get("browser.startup.homepage")!r}, not {index["homepage"]!r}')

print(f"{stage}: {len(failed)} check(s) failed" if failed else f"{stage}: all checks passed")
sys.exit(min(len(failed), 100))
EOF
}

if [ "$simulate" = 1 ]; then
  echo "--- simulated removal of $button_id$([ "$leave_xpi" = 1 ] && echo ", leaving its .xpi")"
  python3 - "$profile" "$button_id" "$leave_xpi" <<'EOF' || die "the simulated removal failed"
import json, os, sys
profile, addon_id, leave_xpi = sys.argv[1:]
path = os.path.join(profile, "extensions.json")
with open(path, encoding="utf-8") as f:
    data = json.load(f)
data["addons"] = [a for a in data["addons"] if a.get("id") != addon_id]
with open(path, "w", encoding="utf-8") as f:
    json.dump(data, f)
if leave_xpi == "0":
    os.remove(os.path.join(profile, "extensions", addon_id + ".xpi"))
EOF
else
  start_shell
  echo "--- quillmere-cli scan --json"
  bash "$wine_env" run "$wine_dir" "$cli" scan --json >"$work/scan.json" 2>"$work/scan.err"
  scan_code=$?
  cat "$work/scan.json"
  [ -s "$work/scan.err" ] && { echo "(standard error:)"; cat "$work/scan.err"; }
  [ "$scan_code" -eq 0 ] || { echo "FAIL scan: quillmere-cli scan --json exited with $scan_code"; note_failures 1; }
  # The entry of the toolbar-button add-on (its id or its path names the add-on's
  # id); removed by the id the catalogue gives it.
  plain_id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["add_ons"]["plain"])' "$index")
  remove_id=$(python3 - "$work/scan.json" "$button_id" "$plain_id" 2>"$work/scan.checks" <<'EOF'
import json, sys
path, button, plain = sys.argv[1:]
try:
    with open(path, encoding="utf-8-sig") as f:
        rows = json.load(f)
except ValueError as error:
    print(f"FAIL scan: the output is not JSON ({error})", file=sys.stderr)
    sys.exit(1)
def names(row, addon_id):
    return addon_id.lower() in str(row.get("id", "")).lower() or addon_id.lower() in str(row.get("path", "")).lower()
code = 0
found = [r for r in rows if isinstance(r, dict) and names(r, button)]
if not found:
    print(f"FAIL scan: the toolbar-button add-on {button} is not listed", file=sys.stderr)
    code = 1
if any(isinstance(r, dict) and names(r, plain) for r in rows):
    print(f"FAIL scan: the plain add-on {plain} (no button, no home page, no new tab) is listed", file=sys.stderr)
    code = 1
print(found[0]["id"] if found else button)
sys.exit(code)
EOF
  )
  note_failures $?
  cat "$work/scan.checks"

  echo "--- quillmere-cli remove $remove_id"
  bash "$wine_env" run "$wine_dir" "$cli" remove "$remove_id" 2>&1
  remove_code=$?
  [ "$remove_code" -eq 0 ] || { echo "FAIL remove: quillmere-cli remove $remove_id exited with $remove_code"; note_failures 1; }
  stop_shell
fi
check_profile "after the removal"
note_failures $?

# The browser takes the edited profile back, and a second start keeps it so.
for start in first second; do
  echo "--- firefox-esr, $start start on $profile"
  if firefox_session "$profile"; then
    check_profile "after the $start start of firefox-esr"
    note_failures $?
  else
    echo "FAIL firefox: the $start start did not run and end cleanly (log: $firefox_log)"
    tail -n 30 "$firefox_log"
    note_failures 1
    break
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "FAILED: $failures check(s) of the round trip failed"
  exit 1
fi
echo "the round trip passed"
