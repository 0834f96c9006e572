#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time.
#   fuzz/run.sh [seconds per target]      (default 60)
# New inputs that raise coverage go to build-fuzz/corpus-*; crashes to build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release \
  -DCANORDO_FUZZ=ON -DCANORDO_TESTS=OFF > /dev/null
cmake --build build-fuzz -j2 --target fuzz_datafile fuzz_answers fuzz_csv
for target in datafile answers csv; do
  mkdir -p "build-fuzz/corpus-$target"
  (cd build-fuzz && "./fuzz/fuzz_$target" -max_total_time="$seconds" -close_fd_mask=2 \
     -max_len=4096 -timeout=5 -artifact_prefix="./crash-$target-" \
     "corpus-$target" "../fuzz/corpus/$target")
done
