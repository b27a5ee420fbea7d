#!/usr/bin/env bash
# The Wine environment of the tests: a throwaway prefix inside the build folder,
# an X display (Xvfb when none is set) and a persistent wineserver.
#
#   wine-env.sh start DIR          create or reuse DIR/prefix, start Xvfb if needed
#   wine-env.sh run DIR EXE ARGS   run a Windows program in that environment
#   wine-env.sh stop DIR           stop the prefix's wineserver and our Xvfb
#   wine-env.sh can-run-32 DIR     succeed when this host's Wine runs 32-bit programs
set -euo pipefail

action=${1:?action}
dir=${2:?folder}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

export WINEPREFIX="$dir/prefix"
export WINEDEBUG=-all
# No Mono or Gecko installer prompts in a headless prefix. A test may add
# overrides of its own through QUILLMERE_WINE_DLL_OVERRIDES: Wine hands every
# program the overrides of the first one in the chain, whatever a Windows
# program puts in the environment of the programs it starts.
export WINEDLLOVERRIDES="mscoree,mshtml=${QUILLMERE_WINE_DLL_OVERRIDES:+;$QUILLMERE_WINE_DLL_OVERRIDES}"

# Debian's "wine" starts the 32-bit loader whenever wine32 is installed; on a
# host whose kernel cannot run 32-bit programs only the 64-bit loader works.
if /usr/lib/wine/wine --version >/dev/null 2>&1; then
  wine=wine
elif [ -x /usr/lib/wine/wine64 ]; then
  wine=/usr/lib/wine/wine64
  export WINELOADER=$wine
elif command -v wine64 >/dev/null 2>&1; then
  wine=wine64
else
  wine=wine
fi

load_display() {
  if [ -f "$dir/display" ]; then
    DISPLAY=$(cat "$dir/display")
    export DISPLAY
  fi
}

# Whether a window manager runs on $DISPLAY: the ones of today announce
# themselves on the root window (EWMH).
has_window_manager() {
  command -v xprop >/dev/null 2>&1 || return 1
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

case "$action" in
can-run-32)
  # 32-bit Windows programs need Wine's 32-bit loader, which needs a kernel
  # that runs 32-bit Linux programs.
  /usr/lib/wine/wine --version >/dev/null 2>&1
  ;;
start)
  if [ -z "${DISPLAY:-}" ]; then
    if [ -f "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; then
      : # still running from an earlier start
    else
      rm -f "$dir/display" "$dir/xvfb.pid"
      exec 3>"$dir/display.fd"
      setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$dir/xvfb.log" 2>&1 &
      echo $! >"$dir/xvfb.pid"
      exec 3>&-
      for _ in $(seq 1 100); do
        [ -s "$dir/display.fd" ] && break
        sleep 0.1
      done
      number=$(tr -d '[:space:]' <"$dir/display.fd")
      [ -n "$number" ] || { echo "Xvfb did not start" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
      echo ":$number" >"$dir/display"
    fi
  else
    echo "$DISPLAY" >"$dir/display"
  fi
  load_display
  # One wineserver for the whole run, started with its output away from the
  # test runner's pipes (one that is still running from before is kept).
  wineserver -p </dev/null >"$dir/wineserver.log" 2>&1 || true
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "creating Wine prefix $WINEPREFIX"
    "$wine" wineboot.exe -i </dev/null >"$dir/wineboot.log" 2>&1
  fi
  # Wine hands its top-level windows to the window manager and, when one is
  # hidden or moved, waits up to two seconds for the manager to confirm it;
  # with none on the display (our Xvfb runs none) every dialog that closes
  # costs those two seconds. There Wine places its windows itself.
  # QUILLMERE_WINE_MANAGED=Y or N overrides the guess (a manager that does
  # not announce itself, or a measurement of the wait).
  if [ -n "${QUILLMERE_WINE_MANAGED:-}" ]; then managed=$QUILLMERE_WINE_MANAGED
  elif has_window_manager; then managed=Y; else managed=N; fi
  "$wine" reg.exe add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$managed" /f \
    </dev/null >>"$dir/wineserver.log" 2>&1 || true
  echo "Wine ready: prefix $WINEPREFIX, display $DISPLAY, windows managed by the display's window manager: $managed"
  ;;
run)
  shift 2
  load_display
  exec "$wine" "$@"
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  if [ -f "$dir/xvfb.pid" ]; then
    pid=$(cat "$dir/xvfb.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/xvfb.pid" "$dir/display" "$dir/display.fd"
  fi
  echo "Wine stopped"
  ;;
*)
  echo "usage: $0 start|run|stop DIR [EXE ARGS...]" >&2
  exit 2
  ;;
esac
