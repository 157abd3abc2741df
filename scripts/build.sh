#!/usr/bin/env bash
# Configures and builds everything into build/ (the page first, when there is one).
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -f ui/package.json ]]; then
  (cd ui && npm run build)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build build -j"$(nproc)"
