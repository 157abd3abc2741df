#!/usr/bin/env bash
# Every benchmark, one after the other, with the binaries of a Release build of its own in
# build-bench/ (the page is built first). Each prints its figures and ratios; a benchmark
# that fails is reported and the rest still run.
# Usage: bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
if [[ -f ui/package.json ]]; then
  [[ -d ui/node_modules ]] || (cd ui && npm ci --no-audit --no-fund)
  (cd ui && npm run build)
fi
jobs=$(nproc)
((jobs > 8)) && jobs=8
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVARDIK_TESTS=OFF
cmake --build build-bench -j"$jobs" --target vardik-invoke vardik vardik-automation vardik-watch-probe
invoke=$repo/build-bench/vardik-invoke
automation=$repo/build-bench/vardik-automation

failed=()
run() {  # title, script, arguments...
  local title=$1
  shift
  printf '\n== %s (%s)\n' "$title" "$1"
  if ! bash "$@"; then failed+=("$title"); fi
}
run "file tree, read and save" bench/file_tree.sh "$invoke"
run "lock and unlock" bench/lock_unlock.sh "$invoke"
run "backup and restore" bench/backup/backup_restore.sh "$invoke"
run "PDF export" bench/export/pdf_export.sh "$invoke"
run "orphaned images" bench/images/orphaned_assets.sh "$invoke"
run "index queries" bench/index/index_queries.sh "$invoke"
run "watching the notes folder" bench/watch/notes_watch.sh "$invoke"
run "start-up" bench/startup/startup.sh "$automation"
run "large notes in the window" bench/page/large_notes.sh "$automation"
run "joins of outside changes" bench/merge/merge_join.sh

if ((${#failed[@]})); then
  printf '\nfailed: %s\n' "${failed[*]}" >&2
  exit 1
fi
