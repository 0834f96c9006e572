#!/usr/bin/env bash
# Whole-run benchmark of canordo at capacity, fast kernels against the plain loops.
#
#   bash bench/run.sh            (from the repository root)
#
# Builds build-perf (fast kernels, benchmarks on) and build-plain (CANORDO_PLAIN_KERNELS=ON),
# generates the seeded data files, runs every analysis of every table by both eigen
# methods with its report written to a file, and prints per run the median wall time of
# RUNS runs (default 7) and the peak resident memory, for both builds, with the ratio and
# whether the two reports are the same bytes. Then it times the report writer on 750,000
# values, and runs the kernel benchmarks and the LAPACK reference (one OpenBLAS thread).
#
# Then the large tables (LARGE=0 skips them): 500 x 500 (m = 50, canordo), 1000 x 1000
# (m = 50, RDA and CCA) and 2000 x 2000 (m = 100) with canordo-2000, a custom-capacity
# build made here (-DCANORDO_EXTRA_MDIM=2000), both analyses, Householder, on one thread
# (pinned to one core) and on all cores, each report compared with the plain build's and
# with the one-thread run's; beside them the peers' whole processes, numpy (eigh:
# peers/rda_numpy.py, peers/cca_numpy.py) and vegan (rda) with OpenBLAS at
# OPENBLAS_NUM_THREADS = 1 and all cores, when they are installed (python3-numpy,
# r-cran-vegan: on the benchmarking machine only).
#
# Environment: RUNS (runs per median), LARGE_RUNS (default 3), SKIP_KERNELS=1 (whole
# runs only), LARGE=0, FAST_DIR / PLAIN_DIR (build folders, default build-perf and
# build-plain), PEER_LIBRARY_PATH (put before the peers' library path: a folder with
# OpenBLAS's libblas.so.3 and liblapack.so.3, where the machine's default BLAS is
# another).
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
build "$fast_dir" -DCANORDO_BENCHMARKS=ON -DCANORDO_PLAIN_KERNELS=OFF -DCANORDO_EXTRA_MDIM=2000
build "$plain_dir" -DCANORDO_BENCHMARKS=OFF -DCANORDO_PLAIN_KERNELS=ON -DCANORDO_TESTS=OFF \
  -DCANORDO_EXTRA_MDIM=2000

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
# time in seconds (start to end of the process), the largest peak resident memory in KB
# and the median processor time (user + system) in seconds.
measure() {  # program (may be a command with its arguments: split on blanks), answer file, folder
  local prog=$1 ans=$2 dir=$3
  mkdir -p "$dir"
  local times=() cpus=() rss=0
  for ((r = 0; r < runs; r++)); do
    local start end line
    start=$(date +%s.%N)
    line=$(cd "$dir" && { /usr/bin/time -f "%U %S %M" $prog < "$ans" > screen.txt; } 2>&1 | tail -1)
    end=$(date +%s.%N)
    times+=("$(echo "$end - $start" | bc -l)")
    read -r user sys kb <<< "$line"
    cpus+=("$(echo "$user + $sys" | bc -l)")
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  echo "$(median "${times[@]}") $rss $(median "${cpus[@]}")"
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END{print a[int((NR+1)/2)]}'; }

name_of() {  # method m
  if [ "$1" = 1 ]; then [ "$2" -gt 0 ] && echo "RDA both" || echo "PCA"
  else [ "$2" -gt 0 ] && echo "CCA both" || echo "CA"; fi
}

printf '\n%-16s %-10s %-11s %8s %8s %8s %8s %7s %8s %8s %s\n' table analysis eigen fast_s \
  fast_cpu plain_s plain_cpu ratio fast_MB plain_MB reports
for t in "${tables[@]}"; do
  set -- $t
  n=$1 p=$2 m=$3
  data="$work/data-${n}x${p}-m${m}.txt"
  for method in 1 2; do
    for eig in 1 2; do
      tag="${n}x${p}-m${m}-method${method}-eig${eig}"
      ans="$work/answers-$tag.txt"
      answers "$ans" "$data" "$method" "$eig" "$m" 0
      read -r tf rf cf < <(measure "$root/$fast_dir/canordo" "$ans" "$work/fast-$tag")
      read -r tp rp cp < <(measure "$root/$plain_dir/canordo" "$ans" "$work/plain-$tag")
      same=differ
      cmp -s "$work/fast-$tag/report.txt" "$work/plain-$tag/report.txt" && same=identical
      eigname=Householder
      [ "$eig" = 2 ] && eigname=SVD
      printf '%-16s %-10s %-11s %8.3f %8.2f %8.3f %9.2f %6.1fx %8.1f %8.1f %s\n' \
        "${n}x${p} m=${m}" "$(name_of "$method" "$m")" "$eigname" "$tf" "$cf" "$tp" "$cp" \
        "$(echo "$tp / $tf" | bc -l)" "$(echo "$rf / 1024" | bc -l)" "$(echo "$rp / 1024" | bc -l)" \
        "$same"
    done
  done
done

# canordo-small at its capacity order (100 x 100), for its peak memory.
ans="$work/answers-small.txt"
answers "$ans" "$work/data-100x100-m10.txt" 1 1 10 0
read -r ts rs cs < <(measure "$root/$fast_dir/canordo-small" "$ans" "$work/small")
printf '%-16s %-10s %-11s %8.3f %8.2f %8s %9s %7s %8.1f   (canordo-small)\n' "100x100 m=10" \
  "RDA both" Householder "$ts" "$cs" - - - "$(echo "$rs / 1024" | bc -l)"

# The report writer on its own: 750,000 values through the program's channels to a file.
# And how many values the main run's report holds.
echo
values=$(grep -oE -- '-?[0-9]+\.[0-9]{5}|\*{10}' "$work/fast-500x500-m50-method1-eig1/report.txt" | wc -l)
echo "The report of 500x500 m=50, RDA both, Householder holds $values values."
(cd "$work" && "$root/$fast_dir/bench/report_bench" report-bench.txt)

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

[ "${LARGE:-1}" = 0 ] && exit 0

# Large tables: canordo on one thread and on all cores, and the peers.
cores=$(nproc)
large_runs=${LARGE_RUNS:-3}
runs=$large_runs
"$gen" 1000 1000 50 6 > "$work/data-1000x1000-m50.txt"
"$gen" 2000 2000 100 7 > "$work/data-2000x2000-m100.txt"
# A peer on one data file: median wall time and peak memory of RUNS runs.
peer() {  # threads, command...
  local threads=$1
  shift
  local times=() rss=0
  for ((r = 0; r < runs; r++)); do
    local start end kb
    start=$(date +%s.%N)
    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS="$threads" \
      LD_LIBRARY_PATH="${PEER_LIBRARY_PATH:+$PEER_LIBRARY_PATH${LD_LIBRARY_PATH:+:}}${LD_LIBRARY_PATH:-}" \
      /usr/bin/time -o "$work/peer-time.txt" -f "%M" "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    kb=$(tail -1 "$work/peer-time.txt")
    times+=("$(echo "$end - $start" | bc -l)")
    [ "$kb" -gt "$rss" ] && rss=$kb
  done
  printf '%8.3f %8.1f' "$(median "${times[@]}")" "$(echo "$rss / 1024" | bc -l)"
}
echo
printf '%-18s %-12s %8s %8s %8s %8s %8s %s\n' table program 1thr_s all_s cpu_s MB plain_s reports
for t in "500 500 50 canordo 1" "1000 1000 50 canordo-2000 1" "1000 1000 50 canordo-2000 2" \
  "2000 2000 100 canordo-2000 1"; do
  set -- $t
  n=$1 p=$2 m=$3 prog=$4 method=$5
  data="$work/data-${n}x${p}-m${m}.txt"
  tag="large-${n}x${p}-m${m}-method${method}"
  ans="$work/answers-$tag.txt"
  answers "$ans" "$data" "$method" 1 "$m" 0
  analysis=rda
  [ "$method" = 2 ] && analysis=cca
  read -r t1 r1 c1 < <(CANORDO_THREADS=1 measure "taskset -c 0 $root/$fast_dir/$prog" "$ans" "$work/one-$tag")
  read -r ta ra ca < <(CANORDO_THREADS=$cores measure "$root/$fast_dir/$prog" "$ans" "$work/all-$tag")
  runs=1
  read -r tp rp cp < <(measure "$root/$plain_dir/$prog" "$ans" "$work/plain-$tag")
  runs=$large_runs
  same=differ
  cmp -s "$work/one-$tag/report.txt" "$work/all-$tag/report.txt" &&
    cmp -s "$work/one-$tag/report.txt" "$work/plain-$tag/report.txt" && same=identical
  printf '%-18s %-12s %8.3f %8.3f %8.2f %8.1f %8.3f %s\n' "${n}x${p} m=${m} $analysis" "$prog" "$t1" "$ta" \
    "$ca" "$(echo "$ra / 1024" | bc -l)" "$tp" "$same"
  if [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import numpy' 2> /dev/null; then
    printf '%-18s %-12s one: %s  all: %s\n' "" "numpy" \
      "$(peer 1 /usr/bin/python3 "$root/bench/peers/${analysis}_numpy.py" "$data" "$work/numpy.txt")" \
      "$(peer "$cores" /usr/bin/python3 "$root/bench/peers/${analysis}_numpy.py" "$data" "$work/numpy.txt")"
  fi
  if [ "$analysis" = rda ] && command -v Rscript > /dev/null &&
    Rscript -e 'library(vegan)' > /dev/null 2>&1; then
    printf '%-18s %-12s one: %s  all: %s\n' "" "vegan" \
      "$(peer 1 Rscript "$root/bench/peers/rda_vegan.R" "$data" "$work/vegan.txt")" \
      "$(peer "$cores" Rscript "$root/bench/peers/rda_vegan.R" "$data" "$work/vegan.txt")"
  fi
done
