#!/usr/bin/env bash
# get_orphaned_assets of a 10,000-note / 500-image workspace through vardik-invoke, against
# grep extracting the Markdown image links of the same notes, measured in the same run.
# The workspace is the one of bench/file_tree.sh (make_workspace.py's tree layout: 100
# categories x 7 sub-folders, 10,000 notes of about 2 KB, 500 images of about 100 KB), with
# image links (--image-links): every 4th note links an image in Markdown form, every 5th in
# an HTML img tag, so that 400 of the 500 images are in use.
# Usage: bench/images/orphaned_assets.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ws=$work/ws

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "generating workspace ..." >&2
python3 "$(dirname "$0")/../make_workspace.py" "$ws" --layout tree --image-links
request=$(printf '{"cmd":"get_orphaned_assets","args":{"workspacePath":"%s"}}' "$ws")

grep_us=() ours_us=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now)
  (cd "$ws" && grep -rhoE '!\[[^]]*\]\([^)]+\)' notes) > /dev/null
  t1=$(now)
  out=$(printf '%s\n' "$request" | "$invoke")
  t2=$(now)
  [[ $out == '{"ok":true,'* ]] || { echo "unexpected answer: ${out:0:200}" >&2; exit 1; }
  grep_us+=($(((t1 - t0) / 1000)))
  ours_us+=($(((t2 - t1) / 1000)))
done
listed=$(grep -o '"storage_path"' <<< "$out" | wc -l)
[[ $listed == 100 ]] || { echo "listed $listed orphaned images, expected 100" >&2; exit 1; }
grep_med=$(printf '%s\n' "${grep_us[@]}" | median)
ours_med=$(printf '%s\n' "${ours_us[@]}" | median)
echo "notes: 10000, images: 500 (100 orphaned), rounds: $rounds (medians)"
echo "grep -rhoE (Markdown image links):  $((grep_med / 1000)) ms"
echo "vardik-invoke get_orphaned_assets:  $((ours_med / 1000)) ms"
awk -v a="$ours_med" -v b="$grep_med" 'BEGIN {printf "ratio (target <= 2):               %.2f\n", a / b}'
