#!/bin/bash
# Forward selection, canordo-batch against vegan's ordiR2step in one sitting: Hellinger mite
# with mite.env and 22 PCNM variables, 999 permutations a step. Median wall time of RUNS
# runs (default 5) of canordo-batch on one thread and on all cores, then vegan on one BLAS
# thread. Run from the repository root after building build/ (Release).
set -euo pipefail
runs=${RUNS:-5}
fixtures=tests/fixtures/vegan
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
for threads in 1 "$(nproc)"; do
  for ((k = 0; k < runs; ++k)); do
    /usr/bin/time -f "%e" -o "$out/time" build/canordo-batch --y $fixtures/mite.csv --x $fixtures/mite_env_pcnm.csv \
      --transform hellinger --permutations 999 --select forward --threads "$threads" --out "$out/run" --force -q
    cat "$out/time"
  done | median | xargs printf "canordo-batch, %s thread(s): %s s (median of $runs)\n" "$threads"
done
printf "canordo-batch selected: %s\n" "$(tail -n +2 "$out/run/selection.csv" | cut -d, -f2 | tr '\n' ' ')"
OPENBLAS_NUM_THREADS=1 Rscript bench/selection_vegan.R $fixtures 3
