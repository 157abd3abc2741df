#!/usr/bin/env bash
# get_file_tree of 10,000- and 100,000-note workspaces through vardik-invoke, against find
# listing the same notes with their times, measured in the same run; then read_note and
# save_note of a 2 KB and a 1 MB note, against a no-op command in the same process.
# The workspaces are make_workspace.py's tree layout: 100 categories x 7 sub-folders,
# notes of about 2 KB, 500 images of about 100 KB in images/.
# Usage: bench/file_tree.sh [path/to/vardik-invoke] [rounds] [scales]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-7}
scales=${3:-100000 10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
verdicts=()

for scale in $scales; do
ws=$work/ws
rm -rf "$ws"
echo "generating a workspace of $scale notes ..." >&2
python3 "$(dirname "$0")/make_workspace.py" "$ws" --layout tree --notes "$scale"
notes=$(find "$ws/notes" -name '*.md' | wc -l)
tree_request=$(printf '{"cmd":"get_file_tree","args":{"workspacePath":"%s"}}' "$ws")

find_us=() tree_us=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now)
  (cd "$ws" && find notes -name '*.md' -printf '%T@ %p\n') > /dev/null
  t1=$(now)
  out=$(printf '%s\n' "$tree_request" | "$invoke")
  t2=$(now)
  [[ $out == '{"ok":true,'* ]] || { echo "unexpected answer: ${out:0:200}" >&2; exit 1; }
  find_us+=($(((t1 - t0) / 1000)))
  tree_us+=($(((t2 - t1) / 1000)))
done
listed=$(grep -o '"is_dir":false' <<< "$out" | wc -l)
[[ $listed == "$notes" ]] || { echo "tree lists $listed notes, find $notes" >&2; exit 1; }
find_med=$(printf '%s\n' "${find_us[@]}" | median)
tree_med=$(printf '%s\n' "${tree_us[@]}" | median)
label="get_file_tree $((scale / 1000))k"
echo "workspace: $notes notes in 700 folders, $(du -sm "$ws" | cut -f1) MB; rounds: $rounds (medians)"
echo "find notes -name '*.md' -printf:    $((find_med / 1000)) ms"
echo "vardik-invoke get_file_tree:        $((tree_med / 1000)) ms (process start included)"
verdicts+=("$(awk -v n="$label" -v a="$tree_med" -v b="$find_med" \
  'BEGIN {r = a / b; printf "%s: %.2f (target <= 1.5): %s", n, r, (r <= 1.5 ? "met" : "not met")}')")
done

# read_note / save_note: many calls in one process, minus the same number of no-op calls.
calls=200
mkdir -p "$ws/notes/big"
cp "$ws/notes/category-0/sub-0/note-0.md" "$ws/notes/big/small.md"
{ printf -- '---\nid: big\n---\n\n'; for ((n = 0; n < 11000; n++)); do printf '%s\n' "line $n: sudo systemctl restart nginx && journalctl -u nginx --since today | tail -n 50"; done; } \
  > "$ws/notes/big/large.md"
batch() {  # command, file, count -> microseconds for the whole batch in one process
  local cmd=$1 file=$2 count=$3 request
  case $cmd in
    noop) request='{"cmd":"get_default_image_dir","args":{}}' ;;
    read) request=$(printf '{"cmd":"read_note","args":{"workspacePath":"%s","filePath":"big/%s"}}' "$ws" "$file") ;;
    # The notes hold no control characters but LF: escaping those, quotes and backslashes is enough.
    save) request=$(printf '{"cmd":"save_note","args":{"workspacePath":"%s","filePath":"big/%s","content":"%s"}}' \
              "$ws" "$file" "$(sed ':a;N;$!ba;s/\\/\\\\/g;s/"/\\"/g;s/\n/\\n/g' "$ws/notes/big/$file")") ;;
  esac
  local input=$work/requests
  for ((n = 0; n < count; n++)); do printf '%s\n' "$request"; done > "$input"
  local t0 t1
  t0=$(now)
  "$invoke" < "$input" | grep -c '"ok":true' > "$work/ok"
  t1=$(now)
  [[ $(<"$work/ok") == "$count" ]] || { echo "$cmd $file: not every call succeeded" >&2; exit 1; }
  echo $(((t1 - t0) / 1000))
}
noop=$(batch noop - "$calls")
per_call() { awk -v t="$1" -v z="$noop" -v n="$calls" 'BEGIN {printf "%.3f", (t - z) / n / 1000}'; }
read_small=$(per_call "$(batch read small.md "$calls")")
save_small=$(per_call "$(batch save small.md "$calls")")
large_calls=20
per_large() { awk -v t="$1" -v z="$noop" -v n="$calls" -v m="$large_calls" 'BEGIN {printf "%.3f", (t - z * m / n) / m / 1000}'; }
read_large=$(per_large "$(batch read large.md $large_calls)")
save_large=$(per_large "$(batch save large.md $large_calls)")

echo "per call, after the no-op command's cost in the same process ($calls no-op calls: $((noop / 1000)) ms):"
echo "  read_note 2 KB: $read_small ms   save_note 2 KB: $save_small ms"
echo "  read_note $(( $(stat -c %s "$ws/notes/big/large.md") / 1024 )) KB: $read_large ms   save_note: $save_large ms"
printf '%s\n' "${verdicts[@]}"
