#!/usr/bin/env bash
# create_backup and restore_backup through vardik-invoke on the bench workspace (about 50 MB
# in 10,500 files), against `zip -qr -6` and `unzip -q` of the same tree in the same run;
# then the peak memory of create_backup with one 1 GB file in a workspace.
# Usage: bench/backup/backup_restore.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=$(realpath "${1:-build/vardik-invoke}")
rounds=${2:-5}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_workspace.py" "$work/ws"
files=$(find "$work/ws" -type f | wc -l)
bytes=$(du -sb "$work/ws" | cut -f1)

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
call() { printf '%s\n' "$1" | "$invoke"; }
expect_ok() { [[ $1 == '{"ok":true'* ]] || { echo "unexpected answer: $1" >&2; exit 1; }; }

zip_t=() ours_c=() unzip_t=() ours_r=()
for ((i = 0; i < rounds; i++)); do
  rm -f "$work/ref.zip" "$work/ws/backups/"*.zip
  rm -rf "$work/out-ref" "$work/out-ours"
  t0=$(now); (cd "$work/ws" && zip -qr -6 "$work/ref.zip" . -x 'backups/*'); t1=$(now)
  out=$(call "{\"cmd\":\"create_backup\",\"args\":{\"workspacePath\":\"$work/ws\",\"backupPath\":\"$work/ws/backups/b.zip\"}}")
  t2=$(now); expect_ok "$out"
  mkdir "$work/out-ref"
  t3=$(now); unzip -q "$work/ref.zip" -d "$work/out-ref"; t4=$(now)
  out=$(call "{\"cmd\":\"restore_backup\",\"args\":{\"workspacePath\":\"$work/out-ours\",\"backupPath\":\"$work/ws/backups/b.zip\"}}")
  t5=$(now); expect_ok "$out"
  zip_t+=($(((t1 - t0) / 1000000))) ours_c+=($(((t2 - t1) / 1000000)))
  unzip_t+=($(((t4 - t3) / 1000000))) ours_r+=($(((t5 - t4) / 1000000)))
done
diff -r "$work/out-ref" "$work/out-ours" > /dev/null || { echo "restored tree differs from unzip's" >&2; exit 1; }

zip_ms=$(printf '%s\n' "${zip_t[@]}" | median); create_ms=$(printf '%s\n' "${ours_c[@]}" | median)
unzip_ms=$(printf '%s\n' "${unzip_t[@]}" | median); restore_ms=$(printf '%s\n' "${ours_r[@]}" | median)
echo "workspace: $files files, $bytes bytes; rounds: $rounds (medians)"
echo "zip -qr -6:            $zip_ms ms, $(stat -c %s "$work/ref.zip") bytes"
echo "create_backup:         $create_ms ms, $(stat -c %s "$work/ws/backups/b.zip") bytes"
awk -v a="$create_ms" -v b="$zip_ms" 'BEGIN {printf "backup ratio (target <= 1.2):  %.2f\n", a / b}'
echo "unzip -q:              $unzip_ms ms"
echo "restore_backup:        $restore_ms ms"
awk -v a="$restore_ms" -v b="$unzip_ms" 'BEGIN {printf "restore ratio (target <= 1.5): %.2f\n", a / b}'

# Peak memory with one 1 GB file (zeros: the content does not change the memory a writer needs).
rm -rf "$work/ws" "$work/out-ref" "$work/out-ours" "$work/ref.zip"
mkdir -p "$work/big/backups" "$work/big/notes"
head -c 1073741824 /dev/zero > "$work/big/notes/big.bin"
request="{\"cmd\":\"create_backup\",\"args\":{\"workspacePath\":\"$work/big\",\"backupPath\":\"$work/big/backups/b.zip\"}}"
peak_kb=$(printf '%s\n' "$request" | /usr/bin/time -f '%M' "$invoke" 2>&1 >/dev/null | tail -1)
unzip -tq "$work/big/backups/b.zip" > /dev/null
echo "create_backup, one 1 GB file: peak memory $((peak_kb / 1024)) MB (target <= 1024 + 64 MB)"
