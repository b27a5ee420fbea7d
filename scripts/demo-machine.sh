#!/usr/bin/env bash
# Furnishes a Wine prefix as a demo machine with a few toolbars of each kind:
# programs registered for uninstall, an Internet Explorer toolbar, a Chrome
# and an Edge extension and a Firefox add-on. The programs' uninstallers are the demo's
# own (demo_uninstaller.exe, from the build's programs folder BIN), placed
# where their entries say, at every run, so that a removal really runs them.
#   demo-machine.sh DIR BIN      (DIR: the folder given to wine-env.sh)
set -euo pipefail
dir=${1:?folder}
bin=${2:?folder of the built programs}
env=scripts/wine-env.sh
prefix="$dir/prefix"

for uninstaller in "Program Files/Demo Search Toolbar/uninstall.exe" "FunMoods/unins000.exe" "Editor/uninstall.exe"; do
  mkdir -p "$(dirname "$prefix/drive_c/$uninstaller")"
  cp "$bin/demo_uninstaller.exe" "$prefix/drive_c/$uninstaller"
done
[ -f "$dir/demo-machine" ] && exit 0

reg() { bash "$env" run "$dir" reg.exe add "$@" /f >/dev/null 2>&1; }

uninstall='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
reg "$uninstall\\DemoSearchToolbar" /v DisplayName /t REG_SZ /d "Demo Search Toolbar"
reg "$uninstall\\DemoSearchToolbar" /v Publisher /t REG_SZ /d "Demo Software Ltd."
reg "$uninstall\\DemoSearchToolbar" /v UninstallString /t REG_SZ /d "C:\\Program Files\\Demo Search Toolbar\\uninstall.exe /S DemoSearchToolbar"
reg "$uninstall\\DemoSearchToolbar" /v InstallLocation /t REG_SZ /d "C:\\Program Files\\Demo Search Toolbar"
reg "$uninstall\\FunMoods" /v DisplayName /t REG_SZ /d "FunMoods"
reg "$uninstall\\FunMoods" /v UninstallString /t REG_SZ /d "C:\\FunMoods\\unins000.exe FunMoods"
reg "$uninstall\\DemoEditor" /v DisplayName /t REG_SZ /d "Demo Text Editor"
reg "$uninstall\\DemoEditor" /v UninstallString /t REG_SZ /d "C:\\Editor\\uninstall.exe DemoEditor"

clsid='{0D6A1D6E-DE30-4E7B-9A3D-1C0FFEE00001}'
reg "HKLM\\Software\\Classes\\CLSID\\$clsid" /ve /t REG_SZ /d "Demo IE Toolbar" /reg:32
reg "HKCU\\Software\\Microsoft\\Internet Explorer\\Toolbar" /v "$clsid" /t REG_BINARY /d ""

user_dir=$(find "$prefix/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
chrome="$user_dir/AppData/Local/Google/Chrome/User Data/Default"
mkdir -p "$chrome/Extensions/demobarchromeextensionaaaaaaaaaa/1.0_0"
cat >"$chrome/Preferences" <<'JSON'
{
   "extensions": {
      "settings": {
         "demobarchromeextensionaaaaaaaaaa": {
            "manifest": {
               "description": "A toolbar for the demo",
               "name": "Demo Chrome Toolbar"
            },
            "path": "demobarchromeextensionaaaaaaaaaa\\1.0_0",
            "state": 1
         }
      },
      "toolbar": [ "demobarchromeextensionaaaaaaaaaa" ]
   }
}
JSON

# Edge as it writes its files today: one line, the extension pinned to the toolbar.
edge="$user_dir/AppData/Local/Microsoft/Edge/User Data/Default"
mkdir -p "$edge/Extensions/edgedemoaaaaaaaaaaaaaaaaaaaaaaaa/1.0_0"
printf '%s' '{"extensions":{"pinned_extensions":["edgedemoaaaaaaaaaaaaaaaaaaaaaaaa"],"settings":{"edgedemoaaaaaaaaaaaaaaaaaaaaaaaa":{"location":1,"manifest":{"description":"Searches for the demo from the toolbar","name":"Demo Edge Search Bar","version":"1.0"},"path":"edgedemoaaaaaaaaaaaaaaaaaaaaaaaa\\1.0_0","state":1}}}}' >"$edge/Preferences"

firefox="$user_dir/AppData/Roaming/Mozilla/Firefox"
addon="$firefox/Profiles/demo.default/extensions/demobar@example.org"
mkdir -p "$addon"
printf '[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\nIsRelative=1\r\nPath=Profiles/demo.default\r\n' >"$firefox/profiles.ini"
cat >"$addon/install.rdf" <<'RDF'
<?xml version="1.0"?>
<RDF xmlns="http://www.w3.org/1999/02/22-rdf-syntax-ns#" xmlns:em="http://www.mozilla.org/2004/em-rdf#">
  <Description about="urn:mozilla:install-manifest">
    <em:id>demobar@example.org</em:id>
    <em:name>Demo Firefox Toolbar</em:name>
    <em:description>A toolbar for the demo</em:description>
    <em:updateURL>https://updates.example.org/demobar.rdf</em:updateURL>
  </Description>
</RDF>
RDF
touch "$dir/demo-machine"
