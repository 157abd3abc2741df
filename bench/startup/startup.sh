#!/usr/bin/env bash
# Start-up of the program (its automation build, driven by WebKitWebDriver so the page can be
# watched) on a 10,000-note workspace against a bare WebKitGTK window of the same size on a
# static page, built here from bare_window.cpp, both under one virtual display in the same run.
# Reports the time to the tree shown / the bare page's first frame, the summed memory of
# each process tree (PSS, private and RSS) and the time the settings dialog takes to appear
# on its first and second open; see startup.mjs for how each figure is taken.
# The product binary `vardik` next to it is sampled for memory as well.
# Usage: bench/startup/startup.sh [path/to/vardik-automation] [rounds]
set -euo pipefail
automation=$(realpath "${1:-build/vardik-automation}")
product=$(dirname "$automation")/vardik
rounds=${2:-5}
here=$(dirname "$(realpath "$0")")
repo=$(realpath "$here/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2046 # pkg-config prints several words on purpose
g++ -O2 -std=c++17 "$here/bare_window.cpp" $(pkg-config --cflags --libs gtk+-3.0 webkit2gtk-4.1) -o "$work/bare_window"
mkdir -p "$work/home"
python3 "$repo/bench/make_workspace.py" "$work/home/vardik-workspace"
if [[ ! -d $repo/tests/e2e/node_modules ]]; then
  (cd "$repo/tests/e2e" && npm ci --no-audit --no-fund >/dev/null)
fi
xvfb-run -a -s "-screen 0 1600x1000x24" node "$here/startup.mjs" "$automation" "$product" "$work/bare_window" "$work" "$rounds"
