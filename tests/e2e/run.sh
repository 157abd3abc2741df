#!/usr/bin/env bash
# The end-to-end suite: the real program (build/vardik-automation, built beforehand by
# scripts/test.sh or scripts/build.sh) driven by WebKitWebDriver under a virtual display
# with openbox. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")"
if [[ ! -x ../../build/vardik-automation ]]; then
  echo "tests/e2e: build/vardik-automation is missing; build first" >&2
  exit 1
fi
if [[ ! -d node_modules ]]; then
  npm ci --no-audit --no-fund
fi
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  # Maximising needs the window manager up before the first window maps.
  for _ in $(seq 100); do xdotool get_desktop >/dev/null 2>&1 && break; sleep 0.05; done
  node --test --test-concurrency=1 --test-timeout=60000 "${@:-specs/}"
' bash "$@"
