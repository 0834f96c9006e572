#!/usr/bin/env bash
# Peak resident memory and wall time of canordo-batch on tables of every shape:
# 20,000 x 10 (m = 5), 10 x 20,000 (m = 3), 100,000 x 20 (m = 5) and 2,000 x 2,000
# (m = 100), RDA, both analyses, Householder, the console's data files (--data), each run
# RUNS times (default 3); then the engine alone (bench/ordinate_peak.cpp) on the same
# tables, on one core.
#
#   bash bench/shapes.sh            (from the repository root; builds build-bench)
#
# Environment: RUNS, BATCH (another canordo-batch to measure, e.g. an older build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${RUNS:-3}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCANORDO_BENCHMARKS=ON -DCANORDO_TESTS=OFF > /dev/null
cmake --build build-bench -j2 > /dev/null
batch=${BATCH:-$root/build-bench/canordo-batch}
work="$root/build-bench/shapes"
mkdir -p "$work"

tables=("20000 10 5 11" "10 20000 3 12" "100000 20 5 13" "2000 2000 100 14")
for t in "${tables[@]}"; do
  set -- $t
  data="$work/data-$1x$2-m$3.txt"
  [ -f "$data" ] || build-bench/bench/canordo_gendata "$1" "$2" "$3" "$4" > "$data"
  for ((r = 0; r < runs; r++)); do
    rm -rf "$work/out"
    status=0
    /usr/bin/time -f "%e %M" -o "$work/time.txt" "$batch" --data "$data" --out "$work/out" -q \
      || status=$?
    read -r wall peak < "$work/time.txt"
    echo "canordo-batch $1 x $2 (m = $3): status $status, ${wall} s, peak ${peak} kB"
  done
  taskset -c 0 build-bench/bench/ordinate_peak "$data"
done
