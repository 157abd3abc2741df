#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
status=0
(cd build && ctest --output-on-failure -j"$(nproc)") || status=1
# The Debian package and the installed trees, with the build folder out of reach.
bash tests/install/run.sh || status=1
if [[ -f ui/package.json ]]; then
  (cd ui && npm test) || status=1
fi
# The fuzz targets, built apart with clang, each run briefly on its seed corpus.
bash tests/fuzz/run.sh || status=1
if [[ -x tests/e2e/run.sh ]]; then
  bash tests/e2e/run.sh || status=1
fi
exit $status
