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
mkdir -p ../../build
wm_log=../../build/e2e-openbox.log
# The runner's limit applies to each file as a whole as well as to each test, so it is
# generous: every wait inside the tests has a bound of its own.
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  openbox >"$0" 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null || true" EXIT
  # Maximising and activating need the window manager up before the first window maps.
  SECONDS=0
  until xdotool get_desktop >/dev/null 2>&1; do
    if ! kill -0 $wm 2>/dev/null || ((SECONDS > 30)); then
      echo "tests/e2e: the window manager did not start:" >&2
      cat "$0" >&2
      exit 1
    fi
    sleep 0.1
  done
  node --test --test-concurrency=1 --test-timeout=300000 "${@:-specs/}"
' "$wm_log" "$@"
