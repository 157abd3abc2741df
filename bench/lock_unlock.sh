#!/usr/bin/env bash
# lock_note + unlock_note of a 100 KB note through vardik-invoke, against one Argon2id
# derivation with the same costs by the argon2 tool, measured in the same run.
# Each command derives one key, so the pair should cost about two derivations.
# Usage: bench/lock_unlock.sh [path/to/vardik-invoke] [rounds]
set -euo pipefail
invoke=${1:-build/vardik-invoke}
rounds=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/notes"
{ printf -- '---\nid: bench\ntitle: Bench\n---\n'; head -c 75000 /dev/urandom | base64 -w 76; } > "$work/note.md"
printf 'bench password' > "$work/password"
requests=$(printf '{"cmd":"lock_note","args":{"workspacePath":"%s","filePath":"n.md","password":"bench password"}}\n{"cmd":"unlock_note","args":{"workspacePath":"%s","filePath":"n.md","password":"bench password"}}\n' "$work" "$work")

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

cli=() ours=()
for ((i = 0; i < rounds; i++)); do
  t0=$(now)
  argon2 "0123456789abcdef" -id -v 13 -t 3 -m 16 -p 4 -l 32 -r < "$work/password" > /dev/null
  t1=$(now)
  cp "$work/note.md" "$work/notes/n.md"
  t2=$(now)
  out=$(printf '%s\n' "$requests" | "$invoke")
  t3=$(now)
  [[ $(grep -c '"ok":true' <<< "$out") == 2 ]] || { echo "unexpected answer: $out" >&2; exit 1; }
  cli+=($(((t1 - t0) / 1000)))
  ours+=($(((t3 - t2) / 1000)))
done
cli_us=$(printf '%s\n' "${cli[@]}" | median)
ours_us=$(printf '%s\n' "${ours[@]}" | median)
size=$(stat -c %s "$work/note.md")
echo "note: $size bytes, rounds: $rounds (medians)"
echo "argon2 CLI, one derivation:        $((cli_us / 1000)) ms"
echo "vardik-invoke lock + unlock:       $((ours_us / 1000)) ms"
awk -v a="$ours_us" -v b="$cli_us" 'BEGIN {printf "ratio (target <= 2.5):            %.2f\n", a / b}'
