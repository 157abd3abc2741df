#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang 16, AddressSanitizer) and runs each for a
# fixed number of inputs on its seed corpus. New inputs go to a scratch folder, never into the
# committed corpus. Usage: tests/fuzz/run.sh [runs-per-target]  (FUZZ_TARGETS="a b" to pick)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)
runs=${1:-${FUZZ_RUNS:-50000}}
targets=(${FUZZ_TARGETS:-fuzz_dispatch fuzz_front_matter fuzz_base64 fuzz_restore fuzz_export_html})

mkdir -p build-fuzz
log=build-fuzz/build.log
CXX=clang++-16 CC=clang-16 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARDIK_FUZZ=ON -DVARDIK_HOST=OFF -DVARDIK_TESTS=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]}" >> "$log" 2>&1 || { tail -50 "$log"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0 failed=0
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  mkdir -p "$scratch/$target"
  # The restore target writes archives; its share of inputs is smaller.
  n=$runs
  [[ $target == fuzz_restore ]] && n=$((runs / 10))
  if (cd "$scratch" && "$root/build-fuzz/tests/fuzz/$target" -runs="$n" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
        "$scratch/$target" "$root/$seeds") > "$scratch/$target.log" 2>&1; then
    echo "fuzz: $target ok ($(grep -o 'Done [0-9]* runs' "$scratch/$target.log" || echo "$n runs"))"
    passed=$((passed + 1))
  else
    echo "fuzz: $target FAILED"
    tail -60 "$scratch/$target.log"
    failed=$((failed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
