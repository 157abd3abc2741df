#!/usr/bin/env bash
# create_backup and restore_backup through vardik-invoke on the bench workspace (about 50 MB
# in 10,500 files), against `zip -qr -6` and `unzip -q` of the same tree in the same run;
# then the peak memory of create_backup with one 1 GB file in a workspace. Each ratio and the
# peak memory are printed with their targets and whether they are met.
# Fairness: one unmeasured run of each first (the tree and the binaries in the page cache for
# both); in every round each side runs once, the order alternating between rounds; before
# each timed run the previous run's output is removed and dirty pages are written back
# (`sync`), so no run pays for another's write-back. Medians of the rounds; the process CPU
# time (user + system) is printed beside the wall time, as it moves less with the load of a
# shared machine.
# Usage: bench/backup/backup_restore.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=$(realpath "${1:-build/vardik-invoke}")
rounds=${2:-7}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ws=$work/ws
python3 "$here/../make_workspace.py" "$ws"
files=$(find "$ws" -type f | wc -l)
bytes=$(du -sb "$ws" | cut -f1)

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
call() { printf '%s\n' "$1" | "$invoke"; }
expect_ok() { [[ $1 == '{"ok":true'* ]] || { echo "unexpected answer: $1" >&2; exit 1; }; }
create_request="{\"cmd\":\"create_backup\",\"args\":{\"workspacePath\":\"$ws\",\"backupPath\":\"$ws/backups/b.zip\"}}"
restore_request="{\"cmd\":\"restore_backup\",\"args\":{\"workspacePath\":\"$work/out-ours\",\"backupPath\":\"$ws/backups/b.zip\"}}"

# Each side of the comparison, and what removes the output of its previous run.
run_zip() { (cd "$ws" && zip -qr -6 "$work/ref.zip" . -x 'backups/*'); }
run_create() { expect_ok "$(call "$create_request")"; }
run_unzip() { mkdir "$work/out-ref"; unzip -q "$work/ref.zip" -d "$work/out-ref"; }
run_restore() { expect_ok "$(call "$restore_request")"; }
clear_zip() { rm -f "$work/ref.zip"; }
clear_create() { rm -f "$ws/backups/"*.zip; }
clear_unzip() { rm -rf "$work/out-ref"; }
clear_restore() { rm -rf "$work/out-ours"; }

# User + system milliseconds of the finished child processes of the shell, from the output
# of `times` (which must run in the shell itself, not in a command substitution).
cpu_ms() {
  tail -1 "$1" | awk '{
    t = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60000 + p[2] * 1000 }
    printf "%d\n", t
  }'
}
# timed NAME: one measured run of run_NAME on a cleared output with no dirty pages left;
# appends its wall and CPU milliseconds to wall_NAME and cpu_NAME.
timed() {
  local name=$1 t0 t1
  "clear_$name"
  sync
  times > "$work/times-before"
  t0=$(now)
  "run_$name"
  t1=$(now)
  times > "$work/times-after"
  eval "wall_$name+=($(((t1 - t0) / 1000000))) cpu_$name+=($(($(cpu_ms "$work/times-after") - $(cpu_ms "$work/times-before"))))"
}

wall_zip=() cpu_zip=() wall_create=() cpu_create=() wall_unzip=() cpu_unzip=() wall_restore=() cpu_restore=()
for name in zip create unzip restore; do "clear_$name"; "run_$name"; done  # warm-up, not measured
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then timed zip; timed create; else timed create; timed zip; fi
done
for ((i = 0; i < rounds; i++)); do
  if ((i % 2 == 0)); then timed unzip; timed restore; else timed restore; timed unzip; fi
done
diff -r "$work/out-ref" "$work/out-ours" > /dev/null || { echo "restored tree differs from unzip's" >&2; exit 1; }

med() { local -n list=$1; printf '%s\n' "${list[@]}" | median; }
line() {  # title, name, extra text
  local -n walls=wall_$2
  printf '%-15s %6s ms wall, %6s ms CPU%s; rounds: %s ms\n' "$1:" "$(med "wall_$2")" "$(med "cpu_$2")" "${3:-}" "${walls[*]}"
}
ratio() { awk -v a="$(med "$1_$2")" -v b="$(med "$1_$3")" 'BEGIN {printf "%.2f", a / b}'; }
# verdict VALUE TARGET: whether VALUE <= TARGET.
verdict() { awk -v v="$1" -v t="$2" 'BEGIN {print (v <= t ? "met" : "not met")}'; }
# A ratio line: what is compared, the wall-time ratio, its target and whether it is met.
ratio_line() {
  local wall
  wall=$(ratio wall "$2" "$3")
  printf '%s %s (target <= %s): %s (CPU time: %s)\n' "$1" "$wall" "$4" "$(verdict "$wall" "$4")" "$(ratio cpu "$2" "$3")"
}
echo "workspace: $files files, $bytes bytes; rounds: $rounds (medians; order alternating, warm cache)"
line "zip -qr -6" zip ", $(stat -c %s "$work/ref.zip") bytes"
line "create_backup" create ", $(stat -c %s "$ws/backups/b.zip") bytes"
ratio_line "create_backup/zip" create zip 1.2
line "unzip -q" unzip
line "restore_backup" restore
ratio_line "restore/unzip" restore unzip 1.2

# Peak memory of the backup of a 1 GB workspace (one file of zeros: the content does not
# change the memory a writer needs, and zeros keep the run short). The whole process counts.
rm -rf "$ws" "$work/out-ref" "$work/out-ours" "$work/ref.zip"
mkdir -p "$work/big/backups" "$work/big/notes"
head -c 1073741824 /dev/zero > "$work/big/notes/big.bin"
request="{\"cmd\":\"create_backup\",\"args\":{\"workspacePath\":\"$work/big\",\"backupPath\":\"$work/big/backups/b.zip\"}}"
peak_kb=$(printf '%s\n' "$request" | /usr/bin/time -f '%M' "$invoke" 2>&1 >/dev/null | tail -1)
unzip -tq "$work/big/backups/b.zip" > /dev/null
peak_mb=$(awk -v k="$peak_kb" 'BEGIN {printf "%.1f", k / 1024}')
echo "create_backup of 1 GB: peak memory $peak_mb MB (target <= 64 MB): $(verdict "$peak_mb" 64)"
