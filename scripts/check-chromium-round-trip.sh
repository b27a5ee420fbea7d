#!/usr/bin/env bash
# The round trip through the real browser: profiles that Chromium wrote are laid
# out where Chrome keeps them in the Wine prefix, quillmere-cli lists and removes
# the pinned extension there under Wine, and then Linux Chromium is started on
# that same folder, twice. The extension must be gone and stay gone (its external
# install not put back), and the other extensions and the home page must stay.
#
#   check-chromium-round-trip.sh WINE_DIR QUILLMERE_CLI DEMO_SHELL WORK_DIR POINTER_BYTES
#
# WINE_DIR is the tests' Wine folder (scripts/wine-env.sh, started by CTest);
# DEMO_SHELL the stand-in desktop shell (demo_shell.exe); WORK_DIR a folder of
# this test's own in the build folder, made and removed here. Exit codes: 0
# passed, 1 failed, 77 skipped (no chromium, or a host that cannot run the
# program).
set -uo pipefail

wine_dir=${1:?Wine folder}
cli=${2:?quillmere-cli.exe}
shell_exe=${3:?demo_shell.exe}
work=${4:?work folder}
pointer_bytes=${5:-4}
root=$(cd "$(dirname "$0")/.." && pwd)
wine_env="$root/scripts/wine-env.sh"
marker=.chromium-round-trip

# shellcheck source=round-trip-support.sh
. "$root/scripts/round-trip-support.sh"
# shellcheck source=chromium-headless.sh
. "$root/scripts/chromium-headless.sh"
if [ "$pointer_bytes" = 4 ] && ! bash "$wine_env" can-run-32 "$wine_dir"; then
  skip "this host cannot run 32-bit Windows programs"
fi
command -v python3 >/dev/null || die "python3 is missing"

claim_work
userdata="" made_google=0 made_chrome=0

cleanup() {
  stop_shell
  chromium_teardown
  if [ -n "$userdata" ] && [ -f "$userdata/$marker" ]; then rm -rf "$userdata"; fi
  [ "$made_chrome" = 1 ] && rmdir "$chrome" 2>/dev/null
  [ "$made_google" = 1 ] && rmdir "$google" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

chromium_setup "$work/browser" 2>/dev/null || skip "chromium is not installed (scripts/setup.sh installs it)"

# Chrome's folder in the prefix: the user's local application data + Google\Chrome\User Data.
local_unix=$(prefix_folder LOCALAPPDATA) || exit 1
google="$local_unix/Google"
chrome="$google/Chrome"
if [ -e "$chrome/User Data" ]; then
  [ -f "$chrome/User Data/$marker" ] || die "$chrome/User Data already exists and is not this test's; not touching it"
  rm -rf "$chrome/User Data"
fi
[ -e "$google" ] || made_google=1
[ -e "$chrome" ] || made_chrome=1
userdata="$chrome/User Data"
mkdir -p "$userdata" && touch "$userdata/$marker"

# Profiles made afresh, with the .crx files and External Extensions files that
# name them: started without those files, Chromium would uninstall every
# external extension as an orphan, and without the .crx a removed one could
# not come back, so its staying away would prove nothing.
echo "--- making profiles with the real browser"
bash "$root/scripts/make-chromium-fixtures.sh" --work "$work/made" --out "$work/fixture" || die "the profiles could not be made"
cp -r "$work/fixture/User Data/." "$userdata/"
cp -r "$work/made/User Data/External Extensions" "$userdata/"
index="$work/fixture/extensions.json"
pinned_id=$(python3 -c 'import json,sys; i=json.load(open(sys.argv[1])); print(i["extensions"][i["pinned"]])' "$index")
plain_id=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["extensions"]["plain"])' "$index")
echo "profiles laid out in $userdata; the pinned extension is $pinned_id"

failures=0
note_failures() { failures=$((failures + $1)); }

# Every check of the profiles at one stage; prints each failure and the count.
check_profiles() {
  python3 - "$userdata" "$index" "$1" <<'EOF'
import json, os, sys

userdata, index_path, stage = sys.argv[1:]
index = json.load(open(index_path))
ids = index["extensions"]
pinned = ids[index["pinned"]]
failed = []

def fail(text):
    failed.append(text)
    print(f"FAIL {stage}: {text}")

def load(profile, name):
    path = os.path.join(userdata, profile, name)
    if not os.path.exists(path):
        return None
    try:
        with open(path, "rb") as f:
            data = f.read()
        return json.loads(data.decode("utf-8-sig"))
    except (ValueError, UnicodeDecodeError) as error:
        fail(f"{profile}/{name} is no longer JSON ({error})")
        return None

def extensions(prefs):
    value = prefs.get("extensions") if isinstance(prefs, dict) else None
    return value if isinstance(value, dict) else {}

def settings(prefs):
    value = extensions(prefs).get("settings")
    return value if isinstance(value, dict) else {}

def folder(profile, extension_id):
    return os.path.isdir(os.path.join(userdata, profile, "Extensions", extension_id))

default = load("Default", "Preferences")
if default is None:
    fail("Default/Preferences is missing")
    default = {}
secure = load("Default", "Secure Preferences") or {}

# The removed extension: no settings member in either file, no pin, no folder,
# and recorded as uninstalled so that its External Extensions file installs nothing.
for name, prefs in (("Preferences", default), ("Secure Preferences", secure)):
    if pinned in settings(prefs):
        fail(f'Default/{name} still has "extensions" -> "settings" -> "{pinned}" (the removed extension)')
if pinned in (extensions(default).get("pinned_extensions") or []):
    fail(f'Default/Preferences "extensions" -> "pinned_extensions" still lists {pinned}')
if folder("Default", pinned):
    fail(f"Default/Extensions/{pinned} (the removed extension's folder) is still there")
if pinned not in (extensions(default).get("external_uninstalls") or []):
    fail(f'Default/Preferences "extensions" -> "external_uninstalls" does not list {pinned}: '
         "Chrome would install the external extension again")

# Everything else stays: the other extensions of both profiles and the home page.
expected = {"Default": ["search-home", "new-tab", "plain"],
            "Profile 1": ["search-home", "new-tab", "plain", "second-profile"]}
for profile, names in expected.items():
    prefs = default if profile == "Default" else (load(profile, "Preferences") or {})
    for name in names:
        if ids[name] not in settings(prefs):
            fail(f'{profile}: the {name} extension {ids[name]} is gone from "extensions" -> "settings"')
        elif name != "second-profile" and not folder(profile, ids[name]):
            fail(f"{profile}: the {name} extension's folder Extensions/{ids[name]} is gone")
if default.get("homepage") != index["homepage"]:
    fail(f'Default/Preferences "homepage" is {default.get("homepage")!r}, not {index["homepage"]!r}')

print(f"{stage}: {len(failed)} check(s) failed" if failed else f"{stage}: all checks passed")
sys.exit(min(len(failed), 100))
EOF
}

start_shell
echo "--- quillmere-cli scan --json"
bash "$wine_env" run "$wine_dir" "$cli" scan --json >"$work/scan.json" 2>"$work/scan.err"
scan_code=$?
cat "$work/scan.json"
[ -s "$work/scan.err" ] && { echo "(standard error:)"; cat "$work/scan.err"; }
[ "$scan_code" -eq 0 ] || { echo "FAIL scan: quillmere-cli scan --json exited with $scan_code"; note_failures 1; }
# The entry of the pinned extension in Default (its id or its path names the
# extension's id); removed by the id the catalogue gives it.
remove_id=$(python3 - "$work/scan.json" "$pinned_id" "$plain_id" 2>"$work/scan.checks" <<'EOF'
import json, sys
path, pinned, plain = sys.argv[1:]
try:
    with open(path, encoding="utf-8-sig") as f:
        rows = json.load(f)
except ValueError as error:
    print(f"FAIL scan: the output is not JSON ({error})", file=sys.stderr)
    sys.exit(1)
def names(row, extension_id):
    return extension_id in str(row.get("id", "")) or extension_id in str(row.get("path", ""))
code = 0
found = [r for r in rows if isinstance(r, dict) and names(r, pinned)]
if not found:
    print(f"FAIL scan: the pinned extension {pinned} is not listed", file=sys.stderr)
    code = 1
if any(isinstance(r, dict) and names(r, plain) for r in rows):
    print(f"FAIL scan: the plain extension {plain} (neither pinned nor overriding anything) is listed", file=sys.stderr)
    code = 1
found.sort(key=lambda r: "\\Default\\" not in str(r.get("path", "")))
print(found[0]["id"] if found else pinned)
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
check_profiles "after the removal"
note_failures $?

# The browser takes the edited profile back, and a second start keeps it so.
for start in first second; do
  echo "--- chromium, $start start on $userdata"
  if chromium_session "$userdata" Default 5; then
    check_profiles "after the $start start of chromium"
    note_failures $?
  else
    echo "FAIL chromium: the $start start did not run and end cleanly (log: $chromium_log)"
    tail -n 30 "$chromium_log"
    note_failures 1
    break
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "FAILED: $failures check(s) of the round trip failed"
  exit 1
fi
echo "the round trip passed"
