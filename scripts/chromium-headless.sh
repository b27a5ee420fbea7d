# Starting Debian's Chromium headless on a throwaway user-data folder and ending
# it cleanly, for the scripts that make Chrome profiles with the real browser
# (make-chromium-fixtures.sh) and hand them back to it (check-chromium-round-trip.sh).
# Sourced, not run:
#
#   chromium_setup WORKDIR      find the browser, put its home and logs in WORKDIR
#   chromium_session USERDATA PROFILE SECONDS [READY] [-- FLAGS...]
#                               start it on USERDATA/PROFILE, wait until it holds
#                               the profile (and, given a READY command, until
#                               that succeeds), let it run SECONDS more, end it
#                               with SIGTERM and check that it wrote its files
#   chromium_stop               end the browser a session left running
#   chromium_teardown           that, and remove the browser's temporary folder
#                               (the callers' exit traps)
#
# Every browser started here is ended by its own pid; a process of ours found
# still running on the same user-data folder afterwards is reported and ended.

chromium_bin=""
chromium_log=""
chromium_home=""
chromium_pid=""
chromium_tmp=""
chromium_env=()

chromium_fail() { echo "chromium: $*" >&2; return 1; }

# The browser itself, not Debian's launcher: the launcher adds flags of its own
# (it loads whatever lies in /usr/share/chromium/extensions) and sources
# /etc/chromium.d. It execs the same binary, so the pid would be the same.
chromium_setup() {
  local work=$1
  chromium_bin=${CHROMIUM:-}
  if [ -z "$chromium_bin" ]; then
    if [ -x /usr/lib/chromium/chromium ]; then chromium_bin=/usr/lib/chromium/chromium
    else chromium_bin=$(command -v chromium || true)
    fi
  fi
  [ -n "$chromium_bin" ] && [ -x "$chromium_bin" ] || { chromium_fail "chromium is not installed (scripts/setup.sh installs it)"; return 1; }
  chromium_home="$work/home"
  mkdir -p "$chromium_home"
  chromium_log="$work/chromium.log"
  # Its crash database, caches and keyring fall back to the home folder: all of
  # it stays in the work folder, never in the user's. The socket of its lock goes
  # to a temporary folder of ours (a socket's path must be short, so not in the
  # work folder), which chromium_teardown removes: the browser leaves it behind
  # after a SIGTERM.
  chromium_tmp=$(mktemp -d "${TMPDIR:-/tmp}/chromium.XXXXXX") || return 1
  chromium_env=(HOME="$chromium_home" XDG_CONFIG_HOME="$chromium_home/.config"
    XDG_CACHE_HOME="$chromium_home/.cache" XDG_DATA_HOME="$chromium_home/.local/share" TMPDIR="$chromium_tmp")
}

chromium_version() { env "${chromium_env[@]}" "$chromium_bin" --version 2>/dev/null; }

# Flags for a browser that reaches nothing outside this machine and asks nothing.
# Not --disable-default-apps: that switch also skips every external-extension
# source, the per-user "External Extensions" folder the fixtures install from.
chromium_flags() {
  local flags=(--headless --no-first-run --no-default-browser-check --disable-sync
    --disable-background-networking --disable-component-update --disable-domain-reliability
    --disable-client-side-phishing-detection --disable-breakpad --no-pings --password-store=basic
    --host-resolver-rules="MAP * ~NOTFOUND, EXCLUDE localhost")
  # Its sandbox refuses to run as root; anyone else keeps it.
  if [ "$(id -u)" -eq 0 ]; then flags+=(--no-sandbox); fi
  printf '%s\n' "${flags[@]}"
}

# The pids of processes whose command line names this user-data folder or the
# browser's home in the work folder (its crash handler names only the latter).
chromium_processes_on() {
  local userdata=$1 pid
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    # Only the browser's own programs (the browser, its helpers, its crash handler).
    case "$(readlink "/proc/$pid/exe" 2>/dev/null)" in "${chromium_bin%/*}"/*) ;; *) continue ;; esac
    if tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -e "--user-data-dir=$userdata" -e "$chromium_home/"; then
      echo "$pid"
    fi
  done
}

# Ends the browser of that pid: SIGTERM, then up to 30 s for it to shut down
# (SIGKILL after that, and a failure). Its exit code is left in chromium_exit.
chromium_exit=0
chromium_end() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    chromium_fail "the browser (pid $pid) did not end within 30 s of SIGTERM and was killed"
    return 1
  fi
  chromium_exit=0
  wait "$pid" || chromium_exit=$?
  return 0
}

chromium_stop() {
  local pid=$chromium_pid
  chromium_pid=""
  if [ -n "$pid" ]; then chromium_end "$pid" || true; fi
}

chromium_teardown() {
  chromium_stop
  if [ -n "$chromium_tmp" ]; then rm -rf "$chromium_tmp"; fi
  chromium_tmp=""
}

chromium_session() {
  local userdata=$1 profile=$2 seconds=$3
  shift 3
  local ready=""
  if [ $# -gt 0 ] && [ "$1" != "--" ]; then ready=$1; shift; fi
  [ $# -gt 0 ] && [ "$1" = "--" ] && shift
  local flags
  mapfile -t flags < <(chromium_flags)
  local prefs="$userdata/$profile/Preferences"
  local before=""
  [ -f "$prefs" ] && before=$(stat -c '%y %s' "$prefs")

  echo "chromium: starting on $userdata ($profile) $*" >>"$chromium_log"
  env "${chromium_env[@]}" "$chromium_bin" "${flags[@]}" --user-data-dir="$userdata" --profile-directory="$profile" \
    "$@" about:blank </dev/null >>"$chromium_log" 2>&1 &
  chromium_pid=$!
  local pid=$chromium_pid

  # It holds the user-data folder once its lock names this process.
  local waited=0 started=0
  while [ $waited -lt 600 ]; do
    kill -0 "$pid" 2>/dev/null || break
    case "$(readlink "$userdata/SingletonLock" 2>/dev/null)" in *-"$pid") started=1; break ;; esac
    sleep 0.1; waited=$((waited + 1))
  done
  if [ $started = 0 ]; then
    chromium_stop
    chromium_fail "the browser did not start on $userdata"
    return 1
  fi
  if [ -n "$ready" ]; then
    waited=0
    until eval "$ready"; do
      if [ $waited -ge 600 ] || ! kill -0 "$pid" 2>/dev/null; then
        chromium_stop
        chromium_fail "the browser did not get ready ($ready) on $userdata"
        return 1
      fi
      sleep 0.1; waited=$((waited + 1))
    done
  fi
  sleep "$seconds"

  chromium_pid=""
  if ! kill -0 "$pid" 2>/dev/null; then
    chromium_end "$pid"
    chromium_fail "the browser ended by itself before it was asked to (exit code $chromium_exit)"
    return 1
  fi
  chromium_end "$pid" || return 1
  local left
  left=$(chromium_processes_on "$userdata")
  if [ -n "$left" ]; then
    echo "chromium: processes still running on $userdata after the browser ended: $left; ending them" >&2
    for p in $left; do kill -KILL "$p" 2>/dev/null || true; done
    return 1
  fi
  [ "$chromium_exit" -eq 0 ] || { chromium_fail "the browser exited with code $chromium_exit after SIGTERM"; return 1; }
  # A clean end writes the profile's Preferences and marks the exit as one.
  [ -f "$prefs" ] || { chromium_fail "no $prefs after a clean end"; return 1; }
  [ "$(stat -c '%y %s' "$prefs")" != "$before" ] || { chromium_fail "$prefs was not rewritten"; return 1; }
  grep -Eq '"exit_type": ?"(SessionEnded|Normal)"' "$prefs" ||
    { chromium_fail "$prefs does not record a clean exit"; return 1; }
  return 0
}
