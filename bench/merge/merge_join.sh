#!/usr/bin/env bash
# The joins a save makes after another program changed the open note, in the engine the page runs
# on (JavaScriptCore, Debian's shell of the same library as the window's): the note-body join
# bundled as the page builds it, each case against a plain scan of its three texts in the same run.
# Usage: bash bench/merge/merge_join.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/../.."
rounds=${1:-15}
if ! command -v jsc >/dev/null; then
  dpkg -s libjavascriptcoregtk-4.0-bin >/dev/null 2>&1 || { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libjavascriptcoregtk-4.0-bin >/dev/null; }
fi
[[ -d ui/node_modules ]] || (cd ui && npm ci --no-audit --no-fund)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd ui && npx rolldown ../bench/merge/merge_cases.ts --format iife --platform browser --minify -o "$out/merge.js" >/dev/null)
printf 'globalThis.ROUNDS = %d;\n' "$rounds" >"$out/rounds.js"
result=$(jsc "$out/rounds.js" "$out/merge.js")
printf '%s\n' "$result"
! grep -q '^FAILED' <<<"$result"
