#!/usr/bin/env bash
# The pack from the folder, a stored zip and a deflated zip, side by side in one run (bench/archive_bench.cpp):
# launch to the first frame and a cold build of every scene, each repeated REPS times with the three sources
# interleaved at random. Prints each one's median and spread (min to max of the repetitions) and the zips'
# ratios to the folder's median.
#   bench/archive_bench.sh [CAKE_BENCH] [REPS]      defaults: build/release/cake_bench, 7 repetitions
set -euo pipefail
bin=${1:-"$(dirname "$0")/../build/release/cake_bench"}
reps=${2:-7}
[ -x "$bin" ] || { echo "archive_bench.sh: no cake_bench at $bin" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$bin" --benchmark_filter='^BM_Pack' --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.5 --benchmark_out="$out" --benchmark_out_format=csv >/dev/null 2>&1
# CSV: name,iterations,real_time,cpu_time,time_unit,...; one row per repetition, then the aggregates.
awk -F, '
  $1 ~ /^"BM_Pack[A-Za-z]*\/[A-Za-z]*\/real_time"$/ {
    name = $1; gsub(/"/, "", name); sub(/\/real_time$/, "", name)
    split(name, part, "/"); what = part[1]; src = part[2]
    n[name]++; t[name, n[name]] = $3 + 0; unit[name] = $5
    order[what] = order[what] ? order[what] : ++whats; whatName[order[what]] = what
  }
  function median(name,    i, j, k, v, m, a) {
    m = n[name]; for (i = 1; i <= m; i++) a[i] = t[name, i]
    for (i = 2; i <= m; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    lo = a[1]; hi = a[m]
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    for (w = 1; w <= whats; w++) {
      what = whatName[w]; base = median(what "/Folder")
      printf "%s (%d repetitions each, interleaved):\n", what, n[what "/Folder"]
      split("Folder StoredZip DeflatedZip", srcs, " ")
      for (s = 1; s <= 3; s++) {
        name = what "/" srcs[s]; med = median(name)
        printf "  %-12s median %8.2f %s  (min %.2f, max %.2f)", srcs[s], med, unit[name], lo, hi
        if (s > 1) printf "  %.2fx the folder", med / base
        printf "\n"
      }
    }
  }' "$out"
