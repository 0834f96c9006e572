#!/usr/bin/env bash
# One whole run of the console program on a data file of bench/gendata.cpp, both analyses,
# Householder, report to FOLDER/report.txt (screen to FOLDER/screen.txt): the command the
# large tables of BENCHMARKS.md time, side by side with the peers, e.g.
#
#   bash bench/one_run.sh build/canordo-2000 data-1000x1000-m50.txt rda /tmp/one
#   CANORDO_THREADS=1 bash bench/one_run.sh build/canordo-2000 data.txt cca /tmp/one
#   python3 bench/peers/rda_numpy.py data.txt /tmp/numpy.txt      (cca_numpy.py for CCA)
#
# ANALYSIS is rda or cca; FOLDER is made if needed and its report.txt replaced.
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: one_run.sh PROGRAM DATA rda|cca FOLDER" >&2; exit 2; }
prog=$(realpath "$1")
data=$(realpath "$2")
case $3 in rda) method=1 ;; cca) method=2 ;; *) echo "rda or cca" >&2; exit 2 ;; esac
mkdir -p "$4"
cd "$4"
# language, report to a file, its name, data, method, eigen method, both analyses, print
# level, scaling
printf '2\n2\nreport.txt\n%s\n%s\n1\n3\n0\n1\n' "$data" "$method" | exec "$prog" > screen.txt
