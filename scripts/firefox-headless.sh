# Starting Debian's Firefox ESR headless on a profile folder and ending it
# cleanly, for the scripts that make Firefox profiles with the real browser
# (make-firefox-fixtures.sh) and hand them back to it (check-firefox-round-trip.sh).
# Sourced, not run:
#
#   firefox_setup WORKDIR       find the browser, put its home and logs in WORKDIR
#   firefox_user_prefs          the user.js lines that keep it quiet and offline
#   firefox_session PROFILE [READY]
#                               start it on PROFILE, wait until it listens for
#                               its quit command (and, given a READY command,
#                               until that succeeds), ask it to quit and check
#                               that it ended cleanly and wrote its files
#   firefox_stop                end the browser a session left running
#   firefox_teardown            that, and remove the browser's temporary folder
#                               (the callers' exit traps)
#
# Firefox ends cleanly only when asked from inside: SIGTERM leaves it as after a
# crash (no final session write, no shutdown checkpoints), so it is started with
# its Marionette remote control on a port of its choosing and told to quit over
# it. Every browser started here is ended by its own pid; a process of ours found
# still running afterwards is reported and ended.

firefox_bin=""
firefox_log=""
firefox_home=""
firefox_pid=""
firefox_tmp=""
firefox_env=()

firefox_fail() { echo "firefox: $*" >&2; return 1; }

# The browser itself: /usr/bin/firefox-esr is a link to it.
firefox_setup() {
  local work=$1
  firefox_bin=${FIREFOX:-}
  if [ -z "$firefox_bin" ]; then
    if [ -x /usr/lib/firefox-esr/firefox-esr ]; then firefox_bin=/usr/lib/firefox-esr/firefox-esr
    else firefox_bin=$(command -v firefox-esr || true)
    fi
  fi
  [ -n "$firefox_bin" ] && [ -x "$firefox_bin" ] || { firefox_fail "firefox-esr is not installed (scripts/setup.sh installs it)"; return 1; }
  command -v python3 >/dev/null || { firefox_fail "python3 is missing"; return 1; }
  mkdir -p "$work"
  firefox_home="$work/home"
  mkdir -p "$firefox_home"
  firefox_log="$work/firefox.log"
  # Its caches, crash reports and settings of its own fall back to the home
  # folder: all of it stays in the work folder, never in the user's.
  firefox_tmp=$(mktemp -d "${TMPDIR:-/tmp}/firefox.XXXXXX") || return 1
  firefox_env=(HOME="$firefox_home" XDG_CONFIG_HOME="$firefox_home/.config"
    XDG_CACHE_HOME="$firefox_home/.cache" XDG_DATA_HOME="$firefox_home/.local/share" TMPDIR="$firefox_tmp"
    MOZ_CRASHREPORTER_DISABLE=1 MOZ_HEADLESS=1)
}

firefox_version() { env "${firefox_env[@]}" "$firefox_bin" --version 2>/dev/null; }

# Add-ons from the profile's own folder without signatures (an ESR honours the
# first pref), enabled as they are found; and nothing that reaches out of this
# machine: no telemetry, no updates, no remote settings, a proxy that leads
# nowhere. Marionette picks a free port and writes it to MarionetteActivePort.
firefox_user_prefs() {
  cat <<'EOF'
user_pref("xpinstall.signatures.required", false);
user_pref("extensions.autoDisableScopes", 0);
user_pref("extensions.enabledScopes", 15);
user_pref("extensions.update.enabled", false);
user_pref("extensions.update.autoUpdateDefault", false);
user_pref("extensions.systemAddon.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("app.update.auto", false);
user_pref("app.update.enabled", false);
user_pref("app.normandy.enabled", false);
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.safebrowsing.downloads.remote.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.provider.mozilla.updateURL", "");
user_pref("browser.search.update", false);
user_pref("browser.region.network.url", "");
user_pref("browser.region.update.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.system.topstories", false);
user_pref("browser.newtabpage.activity-stream.feeds.topsites", false);
user_pref("browser.newtabpage.activity-stream.telemetry", false);
user_pref("captivedetect.canonicalURL", "");
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("network.trr.mode", 5);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.socks", "127.0.0.1");
user_pref("network.proxy.socks_port", 9);
user_pref("network.proxy.socks_remote_dns", true);
user_pref("network.proxy.share_proxy_settings", false);
user_pref("services.settings.server", "data:,#offline");
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("toolkit.telemetry.archive.enabled", false);
user_pref("toolkit.telemetry.server", "data:,");
user_pref("marionette.port", 0);
user_pref("remote.prefs.recommended", false);
EOF
}

# The pids of the browser's own programs started with this home folder (the
# browser and its content processes inherit its environment).
firefox_processes() {
  local pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in "${firefox_bin%/*}"/*) ;; *) continue ;; esac
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$firefox_home"; then echo "$pid"; fi
  done
}

# Asks the browser listening on that Marionette port to quit, as its File > Quit
# would: a session first (the command needs one), then the quit.
firefox_quit_command() {
  python3 - "$1" <<'EOF'
import json, socket, sys

sock = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=60)
pending = b""

def receive():
    global pending
    while b":" not in pending:
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("the browser closed its remote control before answering")
        pending += chunk
    size, rest = pending.split(b":", 1)
    while len(rest) < int(size):
        chunk = sock.recv(65536)
        if not chunk:
            sys.exit("the browser closed its remote control before answering")
        rest += chunk
    pending = rest[int(size):]
    return json.loads(rest[:int(size)])

def command(number, name, parameters):
    data = json.dumps([0, number, name, parameters]).encode()
    sock.sendall(str(len(data)).encode() + b":" + data)
    answer = receive()
    if answer[2] is not None:
        sys.exit(f"{name} failed: {answer[2]}")
    return answer[3]

receive()
command(1, "WebDriver:NewSession", {})
print(json.dumps(command(2, "Marionette:Quit", {"flags": ["eAttemptQuit"]})))
EOF
}

# Ends the browser of that pid after a quit command, or with SIGKILL after 60 s
# (and a failure). Its exit code is left in firefox_exit.
firefox_exit=0
firefox_wait_end() {
  local pid=$1
  for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    firefox_fail "the browser (pid $pid) did not end within 60 s and was killed"
    return 1
  fi
  firefox_exit=0
  wait "$pid" || firefox_exit=$?
  return 0
}

firefox_stop() {
  local pid=$firefox_pid
  firefox_pid=""
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null
  firefox_wait_end "$pid" || true
}

firefox_teardown() {
  firefox_stop
  if [ -n "$firefox_tmp" ]; then rm -rf "$firefox_tmp"; fi
  firefox_tmp=""
}

firefox_session() {
  local profile=$1 ready=${2:-}
  local port_file="$profile/MarionetteActivePort" checkpoints="$profile/sessionCheckpoints.json"
  local before=""
  [ -f "$checkpoints" ] && before=$(stat -c '%y %s' "$checkpoints")
  rm -f "$port_file"

  echo "firefox: starting on $profile" >>"$firefox_log"
  env "${firefox_env[@]}" "$firefox_bin" --headless --no-remote --marionette --profile "$profile" about:blank \
    </dev/null >>"$firefox_log" 2>&1 &
  firefox_pid=$!
  local pid=$firefox_pid

  # Up to 60 s each to start and to get ready, however slow the checks run.
  local deadline=$((SECONDS + 60))
  until [ -s "$port_file" ]; do
    if [ $SECONDS -ge $deadline ] || ! kill -0 "$pid" 2>/dev/null; then
      firefox_stop
      firefox_fail "the browser did not start on $profile"
      return 1
    fi
    sleep 0.1
  done
  if [ -n "$ready" ]; then
    deadline=$((SECONDS + 60))
    until eval "$ready"; do
      if [ $SECONDS -ge $deadline ] || ! kill -0 "$pid" 2>/dev/null; then
        firefox_stop
        firefox_fail "the browser did not get ready ($ready) on $profile"
        return 1
      fi
      sleep 0.2
    done
  fi

  if ! firefox_quit_command "$(cat "$port_file")" >>"$firefox_log" 2>&1; then
    firefox_stop
    firefox_fail "the browser did not take the quit command (log: $firefox_log)"
    return 1
  fi
  firefox_pid=""
  firefox_wait_end "$pid" || return 1
  local left
  left=$(firefox_processes)
  if [ -n "$left" ]; then
    echo "firefox: processes still running after the browser ended: $left; ending them" >&2
    for p in $left; do kill -KILL "$p" 2>/dev/null || true; done
    return 1
  fi
  [ "$firefox_exit" -eq 0 ] || { firefox_fail "the browser exited with code $firefox_exit after the quit command"; return 1; }
  # A clean end passes every shutdown checkpoint up to the profile's last
  # writes, and records each in this file.
  [ -f "$checkpoints" ] && [ "$(stat -c '%y %s' "$checkpoints")" != "$before" ] ||
    { firefox_fail "$checkpoints was not written by this run"; return 1; }
  grep -q '"profile-before-change":true' "$checkpoints" ||
    { firefox_fail "the browser did not reach the end of its shutdown: $(cat "$checkpoints")"; return 1; }
  return 0
}
