#!/usr/bin/env bash
# get_orphaned_assets of a 10,000-note / 500-image workspace through vardik-invoke, against
# grep extracting the Markdown image links of the same notes, measured in the same run.
# The workspace is the benchmark workspace of bench/file_tree.sh (100 categories x 7
# sub-folders, 10,000 notes of about 2 KB, 500 images of about 100 KB), with image
# references added: every 4th note links an image in Markdown form, every 5th in an HTML
# img tag, so that 400 of the 500 images are in use.
# Usage: bench/images/orphaned_assets.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ws=$work/ws

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

generate() {
  local body line n cat sub refs
  line="sudo ip route add 10.0.0.0/8 via 192.0.2.1 dev eth0 metric 100 # route through the lab gateway"
  body=""
  for ((n = 0; n < 19; n++)); do body+="$line"$'\n'; done
  mkdir -p "$ws/images" "$ws/assets" "$ws/backups"
  for ((cat = 0; cat < 100; cat++)); do
    for ((sub = 0; sub < 7; sub++)); do mkdir -p "$ws/notes/category-$cat/sub-$sub"; done
  done
  for ((n = 0; n < 10000; n++)); do
    cat=$((n % 100)) sub=$((n / 100 % 7)) refs=""
    ((n % 4 == 0)) && refs+=$'\n'"![shot](images/image-$((n / 4 % 400)).png)"$'\n'
    ((n % 5 == 0)) && refs+=$'\n'"<img src=\"images/image-$((n / 5 % 400)).png\" data-align=\"center\">"$'\n'
    printf -- '---\nid: note-%05d\ntitle: Note %d\ncategory: category-%d\ntags: [bench]\n---\n\n%s%s' \
      "$n" "$n" "$cat" "$body" "$refs" > "$ws/notes/category-$cat/sub-$sub/note-$n.md"
  done
  for ((n = 0; n < 500; n++)); do
    head -c 100000 < <(yes "image $n") > "$ws/images/image-$n.png"
  done
}

echo "generating workspace ..." >&2
generate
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
