#!/usr/bin/env bash
# Builds Release in build-release/ and runs the frame program and the benchmarks.
#   bench.sh                 the frame program at 1,000, 10,000 and 50,000 sprites, then every benchmark
#   bench.sh FILTER          the frame program, then the benchmarks whose names match FILTER (a regex)
# Timing is only ever compared within one run: see README.md, "Measuring the renderer".
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-}
EMBER_JOBS=${EMBER_JOBS:-4} bash scripts/build.sh build-release -DCMAKE_BUILD_TYPE=Release -DEMBER_BUILD_BENCH=ON
frames=build-release/bench/ember-sprite-frames
for n in 1000 10000 50000; do
  "$frames" "$n" 120 800 480
done
# A batch node's atlas holds at most 16,384 quads.
for n in 1000 10000; do
  "$frames" "$n" 120 800 480 --batch
done
for prog in build-release/bench/bench_*; do
  [[ -f $prog && -x $prog ]] || continue
  if [ -n "$filter" ]; then
    "$prog" --benchmark_filter="$filter"
  else
    "$prog"
  fi
done
