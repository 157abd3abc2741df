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
mkdir -p "$repo/build"
bash "$repo/tests/e2e/with-display.sh" "$repo/build/bench-openbox.log" node "$here/large_notes.mjs" "$rounds"
