#!/usr/bin/env bash
# What watching the notes folder adds, on a workspace of 10,000 notes in 1,000 folders
# (make_workspace.py's tree layout with 9 sub-folders per category): at start-up, the time to
# set up every watch against get_file_tree of the same workspace through vardik-invoke,
# `find notes -type d` and a plain walk of the same folders in the probe itself; at rest, the
# memory of a probe process that watches against one that does not, against vardik-invoke's
# after get_file_tree, and the kernel's inotify marks; and how soon a change is reported.
# Usage: bench/watch/notes_watch.sh [path/to/vardik-invoke] [rounds] [path/to/vardik-watch-probe]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-7}
probe=${3:-$(dirname "$invoke")/vardik-watch-probe}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
column() { awk -v c="$1" '{print $c}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

ws=$work/ws
echo "generating a workspace of 10,000 notes in 1,000 folders ..." >&2
python3 "$(dirname "$0")/../make_workspace.py" "$ws" --layout tree --subfolders 9
folders=$(find "$ws/notes" -mindepth 1 -type d | wc -l)
notes=$(find "$ws/notes" -name '*.md' | wc -l)
tree_request=$(printf '{"cmd":"get_file_tree","args":{"workspacePath":"%s"}}' "$ws")

# --- start-up ------------------------------------------------------------------------------
find_us=() tree_us=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now)
  find "$ws/notes" -type d > /dev/null
  t1=$(now)
  out=$(printf '%s\n' "$tree_request" | "$invoke")
  t2=$(now)
  [[ $out == '{"ok":true,'* ]] || { echo "unexpected answer: ${out:0:200}" >&2; exit 1; }
  find_us+=($(((t1 - t0) / 1000)))
  tree_us+=($(((t2 - t1) / 1000)))
done
"$probe" time "$ws/notes" "$rounds" > "$work/time"
watches=$(column 3 < "$work/time" | sort -u)
[[ $watches == $((folders + 1)) ]] || { echo "watches set up: $watches, folders: $((folders + 1))" >&2; exit 1; }
find_med=$(printf '%s\n' "${find_us[@]}" | median)
tree_med=$(printf '%s\n' "${tree_us[@]}" | median)
walk_med=$(column 1 < "$work/time" | median)
watch_med=$(column 2 < "$work/time" | median)

# --- at rest -------------------------------------------------------------------------------
for ((i = 0; i < 3; i++)); do
  "$probe" rest "$ws/notes" with >> "$work/with"
  "$probe" rest "$ws/notes" without >> "$work/without"
done
# vardik-invoke kept open after its answer, so that its memory can be read.
mkfifo "$work/in"
"$invoke" < "$work/in" > "$work/out" &
invoke_pid=$!
exec 3> "$work/in"
printf '%s\n' "$tree_request" >&3
for ((i = 0; i < 600; i++)); do [[ -s $work/out ]] && break; sleep 0.05; done
invoke_rss=$(awk '$1 == "Rss:" {print $2}' "/proc/$invoke_pid/smaps_rollup")
invoke_pss=$(awk '$1 == "Pss:" {print $2}' "/proc/$invoke_pid/smaps_rollup")
exec 3>&-
wait "$invoke_pid"

rss_with=$(column 1 < "$work/with" | median) rss_without=$(column 1 < "$work/without" | median)
pss_with=$(column 2 < "$work/with" | median) pss_without=$(column 2 < "$work/without" | median)
cpu_rest=$(column 3 < "$work/with" | median)
kernel_watches=$(column 4 < "$work/with" | median)
marks=$(column 5 < "$work/with" | median) connectors=$(column 6 < "$work/with" | median)
slab_size() { cat "/sys/kernel/slab/$1/slab_size" 2>/dev/null || echo 0; }
mark_bytes=$(slab_size inotify_inode_mark) connector_bytes=$(slab_size fsnotify_mark_connector)

# --- how soon a change is reported ---------------------------------------------------------
"$probe" latency "$ws/notes" 3 > "$work/latency"
one_ms=$(column 1 < "$work/latency" | median)
burst_ms=$(column 2 < "$work/latency" | median)
spread_first_ms=$(column 3 < "$work/latency" | median)

ms() { printf '%d.%03d ms' $(($1 / 1000)) $(($1 % 1000)); }
echo "workspace: $notes notes in $folders folders; rounds: $rounds (medians)"
echo "start-up:"
line() { printf '  %-38s %s\n' "$1" "$2"; }
line "setting up $watches watches:" "$(ms "$watch_med")"
line "the same folders walked, no watch:" "$(ms "$walk_med")"
line "find notes -type d:" "$(ms "$find_med") (process start included)"
line "vardik-invoke get_file_tree:" "$(ms "$tree_med") (process start included)"
echo "  setup / get_file_tree: $(ratio "$watch_med" "$tree_med")   setup / find: $(ratio "$watch_med" "$find_med")   setup / walk: $(ratio "$watch_med" "$walk_med")"
echo "at rest (2 s after setting up; medians of 3 processes each):"
echo "  RSS: $rss_with KB watching, $rss_without KB not: +$((rss_with - rss_without)) KB ($(ratio "$rss_with" "$rss_without")x)"
echo "  PSS: $pss_with KB watching, $pss_without KB not: +$((pss_with - pss_without)) KB ($(ratio "$pss_with" "$pss_without")x)"
echo "  vardik-invoke after get_file_tree: RSS $invoke_rss KB, PSS $invoke_pss KB;" \
  "the added RSS against it: $(ratio "$((rss_with - rss_without))" "$invoke_rss")"
echo "  CPU time at rest over 2 s: $cpu_rest ms"
echo "  kernel: $kernel_watches watches x ($mark_bytes + $connector_bytes) bytes of mark and connector =" \
  "$((kernel_watches * (mark_bytes + connector_bytes) / 1024)) KB (slab objects seen added: $marks marks, $connectors connectors)"
echo "reported after the first write (quiet time 200 ms, bound 500 ms):"
echo "  one note: $one_ms ms; 1,000 notes in 1,000 folders at once, all of them: $burst_ms ms;" \
  "the same spread over 1.5 s, the first batch: $spread_first_ms ms"
awk -v a="$burst_ms" -v b="$spread_first_ms" 'BEGIN {
  printf "1,000 notes at once, all reported: %d ms (target <= 1000): %s\n", a, (a <= 1000 ? "met" : "not met")
  printf "changes going on, the first batch: %d ms (target <= 1000): %s\n", b, (b <= 1000 ? "met" : "not met") }'
