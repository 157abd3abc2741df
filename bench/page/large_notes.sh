#!/usr/bin/env bash
# Large notes in the real window: opening, typing, saving and finding, each against a reference
# taken in the same page and run (see large_notes.mjs). Runs the automation build under a
# virtual display with a window manager.
# Usage: bench/page/large_notes.sh [path/to/vardik-automation] [rounds]
set -euo pipefail
automation=$(realpath "${1:-build/vardik-automation}")
rounds=${2:-3}
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
if [[ ! -d $repo/tests/e2e/node_modules ]]; then
  (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund >/dev/null)
fi
export VARDIK_AUTOMATION_BINARY=$automation
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  until xdotool get_desktop >/dev/null 2>&1; do sleep 0.1; done
  node "$0" "$1"
' "$here/large_notes.mjs" "$rounds"
