#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vardik on its default workspace
# (under a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" build/vardik
fi
exec build/vardik
