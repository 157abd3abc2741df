#!/usr/bin/env bash
# The index commands through vardik-invoke on indexes of 10,000 and 100,000 notes, each
# against the same SQL run by the sqlite3 shell (JSON output) on the same database in the
# same run. A read is timed as the marginal cost of one more call inside a running process:
# both tools run the query `reps` times after opening the database, minus a run that only
# opens it, so process start-up cancels out. Then: the start of vardik-invoke with init_db
# against sqlite3 running one statement on the same database, the shared libraries it maps, the peak memory
# of get_all_notes at the largest scale, and 1,000 add_note_to_db calls against the same
# two statements, each on its own, in the shell.
# Usage: bench/index/index_queries.sh [path/to/vardik-invoke] [rounds] [reps] [scales]
# (a Release build gives the meaningful figures: cmake -B build-rel -DCMAKE_BUILD_TYPE=Release)
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-5}
reps=${3:-20}
scales=${4:-10000 100000}
command -v sqlite3 >/dev/null || { echo "needs the sqlite3 shell" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ws="$work/ws"
mkdir -p "$ws"

# "name: ratio (target <= t): met" for every ratio.
verdict() {  # name, measured, reference, target
  awk -v n="$1" -v a="$2" -v b="$3" -v t="$4" \
    'BEGIN {r = (b > 0 ? a / b : 0); printf "%s: %.2f (target <= %s): %s\n", n, r, t, (r <= t ? "met" : "not met")}'
}
short() { awk -v n="$1" 'BEGIN {print (n % 1000 == 0 ? n / 1000 "k" : n)}'; }

init='{"cmd":"init_db","args":{"workspacePath":"'"$ws"'"}}'
# N notes in one transaction (the fixture, not what is measured): three kinds of titles,
# twenty categories, tag lists of two tags, one note in seven a favourite.
fill() {
  rm -f "$ws/app.db"
  echo "$init" | "$invoke" | grep -q '"ok":true' || { echo "init_db failed" >&2; exit 1; }
  sqlite3 "$ws/app.db" <<SQL
BEGIN;
WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < $1)
INSERT INTO notes (id, title, file_path, platform, category, tags, risk_level, verified, favorite, created, updated)
SELECT printf('%08x-1b2c-4d3e-8f40-%012x', i * 2654435761 % 4294967296, i),
       CASE i % 3 WHEN 0 THEN 'Git rebase step ' || i WHEN 1 THEN 'Docker 容器 清理 ' || i
                  ELSE 'SSH tunnel forward ' || i END,
       printf('cat%02d/note-%05d.md', i % 20, i), 'linux', printf('cat%02d', i % 20),
       json_array(CASE i % 3 WHEN 0 THEN 'git' WHEN 1 THEN 'docker' ELSE 'ssh' END, 'tag' || (i % 50)),
       'low', i % 2, i % 7 = 0,
       strftime('%Y-%m-%dT%H:%M:%S.000Z', 1700000000 + i * 3607, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%S.000Z', 1700000000 + (i * 7919 % $1) * 3607, 'unixepoch')
FROM seq;
INSERT INTO notes_fts (id, title, content) SELECT id, title, '' FROM notes;
COMMIT;
SQL
}

cols="id, title, file_path, platform, category, tags, risk_level, verified, favorite, created, updated"
ncols="n.id, n.title, n.file_path, n.platform, n.category, n.tags, n.risk_level, n.verified, n.favorite, n.created, n.updated"
search_sql() {
  printf "SELECT %s FROM notes n WHERE n.title LIKE '%%%s%%' OR n.id IN (SELECT id FROM notes_fts WHERE notes_fts MATCH '\"%s\"*') ORDER BY n.updated DESC;" \
    "$ncols" "$1" "$1"
}
echo "$init" > "$work/ours.0"
printf 'SELECT 1;\n' > "$work/shell.0"
printf '%-34s %12s %12s %8s\n' "query" "ours (us)" "sqlite3 (us)" "ratio"
verdicts=()
for scale in $scales; do
fill "$scale"
fts_id=$(sqlite3 "$ws/app.db" "SELECT substr(id, 1, 6) FROM notes WHERE rowid = 4321")
names=() calls=() queries=() targets=()
add() { names+=("$1"); calls+=("$2"); queries+=("$3"); targets+=("$4"); }
add "get_all_notes" '{"cmd":"get_all_notes","args":{}}' "SELECT $cols FROM notes ORDER BY created ASC;" 1.5
add "get_recent_notes 10" '{"cmd":"get_recent_notes","args":{"limit":10}}' \
  "SELECT $cols FROM notes ORDER BY updated DESC LIMIT 10;" 2
add "search_notes title hit" '{"cmd":"search_notes","args":{"query":"rebase step 42"}}' "$(search_sql 'rebase step 42')" 1.5
add "search_notes full-text hit" '{"cmd":"search_notes","args":{"query":"'"$fts_id"'"}}' "$(search_sql "$fts_id")" 1.5
add "search_notes Chinese title" '{"cmd":"search_notes","args":{"query":"清理 77"}}' "$(search_sql '清理 77')" 1.5
add "get_all_tags" '{"cmd":"get_all_tags","args":{}}' \
  "SELECT tags FROM notes WHERE tags IS NOT NULL AND tags != '[]';" 2

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
repeat() { for ((r = 0; r < reps; r++)); do printf '%s\n' "$1"; done; }
# Microseconds of one run of a command reading the given input file, from bash's own clock:
# a `date` process around it would add its own start to every run.
timed() {
  local input=$1; shift
  local t0 t1
  t0=${EPOCHREALTIME/[.,]/}; "$@" < "$input" > "$work/out"; t1=${EPOCHREALTIME/[.,]/}
  echo $((t1 - t0))
}
n=$reps
((scale > 10000)) && reps=$(( (reps + 3) / 4 ))
for k in "${!names[@]}"; do
  { echo "$init"; repeat "${calls[$k]}"; } > "$work/ours.k"
  { echo "SELECT 1;"; repeat "${queries[$k]}"; } > "$work/shell.k"
  { echo "$init"; echo "${calls[$k]}"; } | "$invoke" | tail -1 | grep -q '"ok":true' || { echo "${names[$k]} failed" >&2; exit 1; }
  ours=() shell=()
  for ((i = 0; i < rounds; i++)); do
    base=$(timed "$work/ours.0" "$invoke"); full=$(timed "$work/ours.k" "$invoke")
    ours+=($(((full - base) / reps)))
    base=$(timed "$work/shell.0" sqlite3 -json "$ws/app.db"); full=$(timed "$work/shell.k" sqlite3 -json "$ws/app.db")
    shell+=($(((full - base) / reps)))
  done
  o=$(printf '%s\n' "${ours[@]}" | median); s=$(printf '%s\n' "${shell[@]}" | median)
  ratio=$(awk -v a="$o" -v b="$s" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
  printf '%-34s %12s %12s %8s\n' "${names[$k]} $(short "$scale")" "$o" "$s" "$ratio"
  verdicts+=("$(verdict "${names[$k]} $(short "$scale")" "$o" "$s" "${targets[$k]}")")
done
reps=$n
done
last_scale=${scale}

# Peak memory of get_all_notes at the largest scale, against the size of its answer.
{ echo "$init"; echo '{"cmd":"get_all_notes","args":{}}'; } > "$work/all"
/usr/bin/time -f %M -o "$work/rss" "$invoke" < "$work/all" > "$work/out"
answer=$(tail -1 "$work/out" | wc -c)
peak=$(( $(<"$work/rss") * 1024 ))
bound=$((answer * 2 + 20 * 1024 * 1024))
printf 'get_all_notes %s: peak %d MB for a %.1f MB answer\n' "$(short "$last_scale")" $((peak / 1048576)) \
  "$(awk -v a="$answer" 'BEGIN {print a / 1048576}')"
verdicts+=("$(verdict "get_all_notes $(short "$last_scale") peak memory / (answer x 2 + 20 MB)" "$peak" "$bound" 1)")

# Start-up on an index of 20,000 notes: a fresh vardik-invoke answering init_db, and one given
# no input at all (its start alone), each against the shell running one statement on the same
# database (sqlite3 app.db 'SELECT 1'); whole processes, 21 pairs whose order alternates, medians.
fill 20000
# Python starts the processes: a fork of bash costs more than the shell's whole run here.
pairs() {  # input of vardik-invoke; prints "ours shell", medians in microseconds
  python3 - "$invoke" "$1" "$ws/app.db" <<'PY'
import statistics, subprocess, sys, time
invoke, given, db = sys.argv[1:]
def run(argv, stdin):
    with open(stdin, 'rb') as f:
        start = time.perf_counter_ns()
        subprocess.run(argv, stdin=f, stdout=subprocess.DEVNULL, check=True)
        return (time.perf_counter_ns() - start) // 1000
ours, shell = [], []
for i in range(21):
    sides = [(ours, [invoke], given), (shell, ['sqlite3', db, 'SELECT 1'], '/dev/null')]
    for times, argv, stdin in (sides if i % 2 == 0 else sides[::-1]):
        times.append(run(argv, stdin))
print(statistics.median(ours), statistics.median(shell))
PY
}
read -r o s <<<"$(pairs "$work/ours.0")"
read -r e es <<<"$(pairs /dev/null)"
linked=$(ldd "$invoke")
libraries=$(wc -l <<<"$linked")
desktop=$(grep -ciE 'libgtk|libgdk|libX11|libxcb|wayland|libdbus' <<<"$linked" || true)
# What the modules bring is mapped only by the commands that load them.
modular=$(grep -ciE 'libzip|libcrypto|libargon2|libfontconfig|libfreetype|libcairo' <<<"$linked" || true)
printf 'vardik-invoke start + init_db 20k: %d us against sqlite3 SELECT 1: %d us (%.2fx); with no input: %d us against %d us (%.2fx)\n' \
  "$o" "$s" "$(awk -v a="$o" -v b="$s" 'BEGIN {print a / b}')" "$e" "$es" "$(awk -v a="$e" -v b="$es" 'BEGIN {print a / b}')"
printf 'vardik-invoke: %d shared libraries linked, %d of GTK/GDK/X11/Wayland/D-Bus, %d that the modules bring\n' \
  "$libraries" "$desktop" "$modular"
verdicts+=("$(verdict "vardik-invoke start + init_db 20k" "$o" "$s" 2)")
verdicts+=("$(verdict "GTK/GDK/X11/Wayland/D-Bus libraries linked" "$desktop" 1 0)")
verdicts+=("$(verdict "libzip/libcrypto/libargon2/fontconfig/FreeType/cairo libraries linked" "$modular" 1 0)")

fill 10000
cp "$ws/app.db" "$work/pristine.db"

# 1,000 writes, each its own autocommit pair of statements, on a fresh copy every round.
{ echo "$init"; for ((i = 0; i < 1000; i++)); do
  printf '{"cmd":"add_note_to_db","args":{"meta":{"id":"bench-%04d","title":"Bench note %d","file_path":"bench/%04d.md","platform":"linux","category":"bench","tags":["bench","t%d"],"risk_level":"low","verified":false,"favorite":false,"created":"2025-01-01T00:00:00.000Z","updated":"2025-01-01T00:00:00.000Z"}}}\n' "$i" "$i" "$i" $((i % 10))
done; } > "$work/ours.w"
for ((i = 0; i < 1000; i++)); do
  printf "INSERT OR REPLACE INTO notes (%s) VALUES ('bench-%04d', 'Bench note %d', 'bench/%04d.md', 'linux', 'bench', '[\"bench\",\"t%d\"]', 'low', 0, 0, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z');\n" "$cols" "$i" "$i" "$i" $((i % 10))
  printf "INSERT OR REPLACE INTO notes_fts (id, title, content) SELECT id, title, '' FROM notes WHERE id = 'bench-%04d';\n" "$i"
done > "$work/shell.w"
ours=() shell=()
for ((i = 0; i < (rounds < 3 ? rounds : 3); i++)); do
  cp "$work/pristine.db" "$ws/app.db"; ours+=($(timed "$work/ours.w" "$invoke"))
  [[ $(grep -c '"ok":true' "$work/out") == 1001 ]] || { echo "add_note_to_db failed" >&2; exit 1; }
  cp "$work/pristine.db" "$ws/app.db"; shell+=($(timed "$work/shell.w" sqlite3 "$ws/app.db"))
done
o=$(printf '%s\n' "${ours[@]}" | median); s=$(printf '%s\n' "${shell[@]}" | median)
printf '%-28s %12s %12s %8s\n' "add_note_to_db x1000" "$o" "$s" "$(awk -v a="$o" -v b="$s" 'BEGIN {printf "%.2f", a / b}')"
echo "rounds: $rounds (medians), reads: $reps calls a run (a quarter of them above 10k notes)"
printf '%s\n' "${verdicts[@]}"
