#!/usr/bin/env bash
# Runs a command on a virtual display with openbox up: maximising and activating the program's
# window need a window manager before the first window maps. The window manager's output goes
# to WM_LOG, which is shown when it does not start.
# Usage: tests/e2e/with-display.sh WM_LOG COMMAND [ARG...]
set -euo pipefail
wm_log=$1
shift
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  wm_log=$1
  shift
  openbox >"$wm_log" 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  SECONDS=0
  until xdotool get_desktop >/dev/null 2>&1; do
    if ! kill -0 $wm 2>/dev/null || ((SECONDS > 30)); then
      echo "tests/e2e: the window manager did not start:" >&2
      cat "$wm_log" >&2
      exit 1
    fi
    sleep 0.1
  done
  "$@"
' with-display "$wm_log" "$@"
