#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs each one for its share of a time budget, starting from the seed corpus
# in fuzz/corpus/<target>. New inputs go to BUILD_DIR/corpus, crashes to
# BUILD_DIR/artifacts; any crash, leak, sanitizer report or broken check fails the run.
# Usage: fuzz/run-fuzzers.sh [BUILD_DIR] [SECONDS_IN_ALL]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-fuzz}
total=${2:-60}
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

command -v clang++ >/dev/null || { echo "run-fuzzers: clang++ is missing (Debian: clang libclang-rt-14-dev)" >&2; exit 1; }

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOLVERN_FUZZ=ON -DTOLVERN_BUILD_TESTS=OFF -DTOLVERN_BUILD_GTK=OFF -DTOLVERN_BUILD_BENCH=OFF \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$build" -j"$jobs" --target tolvern_fuzzers

targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
share=$(( total / ${#targets[@]} ))
(( share >= 5 )) || share=5

mkdir -p "$build/artifacts"
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  log="$build/fuzz-$t.log"
  options=(-max_total_time="$share" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$t-")
  [ -f "fuzz/dict/$t.dict" ] && options+=(-dict="fuzz/dict/$t.dict")
  if "$build/bin/${t}_fuzz" "${options[@]}" "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz $t: clean, $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log" | tail -1)"
  else
    echo "fuzz $t: FAILED (log: $log)"
    tail -n 40 "$log"
    failed=1
  fi
done
exit "$failed"
