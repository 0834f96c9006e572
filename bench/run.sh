#!/usr/bin/env bash
# Whole-run benchmark of canordo at capacity, fast kernels against the plain loops.
#
#   bash bench/run.sh            (from the repository root)
#
# Builds build-perf (fast kernels, benchmarks on) and build-plain (CANORDO_PLAIN_KERNELS=ON),
# generates the seeded data files, runs every analysis of every table by both eigen
# methods with its report written to a file, and prints per run the median wall time of
# RUNS runs (default 7) and the peak resident memory, for both builds, with the ratio and
# whether the two reports are the same bytes. Then it measures the cost of writing the
# report, and runs the kernel benchmarks and the LAPACK reference (one OpenBLAS thread).
#
# Environment: RUNS (runs per median), SKIP_KERNELS=1 (whole runs only),
# FAST_DIR / PLAIN_DIR (build folders, default build-perf and build-plain).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${RUNS:-7}
fast_dir=${FAST_DIR:-build-perf}
plain_dir=${PLAIN_DIR:-build-plain}

build() {  # folder, extra cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" > /dev/null
  cmake --build "$dir" -j2 > /dev/null
}
echo "Building $fast_dir (fast kernels) and $plain_dir (plain kernels)..."
build "$fast_dir" -DCANORDO_BENCHMARKS=ON -DCANORDO_PLAIN_KERNELS=OFF
build "$plain_dir" -DCANORDO_BENCHMARKS=OFF -DCANORDO_PLAIN_KERNELS=ON -DCANORDO_TESTS=OFF

work="$root/$fast_dir/bench-runs"
rm -rf "$work"
mkdir -p "$work"
gen="$root/$fast_dir/bench/canordo_gendata"

# The tables: n p m, and a seed each.
tables=("500 500 50 1" "500 500 0 2" "500 200 100 3" "400 500 30 4")
for t in "${tables[@]}"; do
  set -- $t
  "$gen" "$1" "$2" "$3" "$4" > "$work/data-$1x$2-m$3.txt"
done
"$gen" 100 100 10 5 > "$work/data-100x100-m10.txt"

# answers: file name, data, method (1 RDA/PCA, 2 CCA/CA), eigen method (1 Householder,
# 2 SVD), m, print level. Both analyses when m > 0; scaling 1.
answers() {
  local out=$1 data=$2 method=$3 eig=$4 m=$5 level=$6
  {
    echo 2
    echo 2
    echo report.txt
    echo "$data"
    echo "$method"
    echo "$eig"
    if [ "$m" -gt 0 ]; then echo 3; fi
    echo "$level"
    echo 1
  } > "$out"
}

# One program on one answer file, RUNS times, in its own folder: prints the median wall
# time in seconds (start to end of the process) and the largest peak resident memory in KB.
measure() {  # program, answer file, folder
  local prog=$1 ans=$2 dir=$3
  mkdir -p "$dir"
  local times=() rss=0
  for ((r = 0; r < runs; r++)); do
    local start end kb
    start=$(date +%s.%N)
    kb=$(cd "$dir" && { /usr/bin/time -f "%M" "$prog" < "$ans" > screen.txt; } 2>&1 | tail -1)
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}')
  echo "$median $rss"
}

name_of() {  # method m
  if [ "$1" = 1 ]; then [ "$2" -gt 0 ] && echo "RDA both" || echo "PCA"
  else [ "$2" -gt 0 ] && echo "CCA both" || echo "CA"; fi
}

printf '\n%-16s %-10s %-11s %9s %9s %7s %9s %9s %s\n' table analysis eigen fast_s plain_s ratio fast_MB plain_MB reports
for t in "${tables[@]}"; do
  set -- $t
  n=$1 p=$2 m=$3
  data="$work/data-${n}x${p}-m${m}.txt"
  for method in 1 2; do
    for eig in 1 2; do
      tag="${n}x${p}-m${m}-method${method}-eig${eig}"
      ans="$work/answers-$tag.txt"
      answers "$ans" "$data" "$method" "$eig" "$m" 0
      read -r tf rf < <(measure "$root/$fast_dir/canordo" "$ans" "$work/fast-$tag")
      read -r tp rp < <(measure "$root/$plain_dir/canordo" "$ans" "$work/plain-$tag")
      same=differ
      cmp -s "$work/fast-$tag/report.txt" "$work/plain-$tag/report.txt" && same=identical
      eigname=Householder
      [ "$eig" = 2 ] && eigname=SVD
      printf '%-16s %-10s %-11s %9.3f %9.3f %6.1fx %9.1f %9.1f %s\n' "${n}x${p} m=${m}" \
        "$(name_of "$method" "$m")" "$eigname" "$tf" "$tp" "$(echo "$tp / $tf" | bc -l)" \
        "$(echo "$rf / 1024" | bc -l)" "$(echo "$rp / 1024" | bc -l)" "$same"
    done
  done
done

# canordo-small at its capacity order (100 x 100), for its peak memory.
ans="$work/answers-small.txt"
answers "$ans" "$work/data-100x100-m10.txt" 1 1 10 0
read -r ts rs < <(measure "$root/$fast_dir/canordo-small" "$ans" "$work/small")
printf '%-16s %-10s %-11s %9.3f %9s %7s %9.1f   (canordo-small)\n' "100x100 m=10" "RDA both" \
  Householder "$ts" - - "$(echo "$rs / 1024" | bc -l)"

# The report writer: the same run with print level 2 writes Y-hat and Yres in addition,
# 2 n p = 500,000 more values and nothing else; the time difference is their writing.
echo
data="$work/data-500x500-m50.txt"
answers "$work/answers-level0.txt" "$data" 1 1 50 0
answers "$work/answers-level2.txt" "$data" 1 1 50 2
read -r t0 _ < <(measure "$root/$fast_dir/canordo" "$work/answers-level0.txt" "$work/level0")
read -r t2 _ < <(measure "$root/$fast_dir/canordo" "$work/answers-level2.txt" "$work/level2")
values0=$(grep -oE -- '-?[0-9]+\.[0-9]{5}|\*{10}' "$work/level0/report.txt" | wc -l)
values2=$(grep -oE -- '-?[0-9]+\.[0-9]{5}|\*{10}' "$work/level2/report.txt" | wc -l)
per_value=$(echo "($t2 - $t0) / ($values2 - $values0)" | bc -l)
printf 'Report writing (500x500 m=50, RDA both, Householder): print level 0 %.3f s with %d values,\n' "$t0" "$values0"
printf '  print level 2 %.3f s with %d values: %.0f ns per value, %.1f ms for 750,000 values.\n' \
  "$t2" "$values2" "$(echo "$per_value * 1000000000" | bc -l)" "$(echo "$per_value * 750000000" | bc -l)"

if [ "${SKIP_KERNELS:-0}" != 1 ]; then
  echo
  echo "Kernels (fast and plain):"
  "$root/$fast_dir/bench/kernels_bench" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'
  if [ -x "$root/$fast_dir/bench/lapack_bench" ]; then
    echo
    echo "LAPACK reference (OpenBLAS, one thread):"
    OPENBLAS_NUM_THREADS=1 "$root/$fast_dir/bench/lapack_bench" --benchmark_repetitions=3 \
      --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '_median|^Benchmark|^---'
  fi
fi
