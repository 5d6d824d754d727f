#!/usr/bin/env bash
# Builds the benchmarks in a separate tree and runs them on the real Japanese text.
# Usage: bench/run-bench.sh [BUILD_DIR] [extra Google Benchmark flags...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-perf}
shift || true
jobs=$(( $(nproc) < 2 ? $(nproc) : 2 ))

for p in libbenchmark-dev debian-reference-ja; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || {
    echo "run-bench: installing $p"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$p"
  }
done

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVERN_BUILD_BENCH=ON >/dev/null
benches=(engine_bench convert_bench text_bench phrase_bench)
cmake --build "$build" -j"$jobs" --target "${benches[@]}"

data="$build/bench-data"
[ -s "$data/ja-sjis.txt" ] || bench/make-inputs.sh "$data"

for b in "${benches[@]}"; do
  TOLVERN_BENCH_DATA="$data" "$build/bin/$b" "$@"
done
