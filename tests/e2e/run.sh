#!/usr/bin/env bash
# The end-to-end suite: the real program (build/vardik-automation, built beforehand by
# scripts/test.sh or scripts/build.sh) driven by WebKitWebDriver under a virtual display
# with openbox (with-display.sh). Exits non-zero when a test fails.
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
exec bash with-display.sh "$wm_log" node --test --test-concurrency=1 --test-timeout=300000 "${@:-specs/}"
