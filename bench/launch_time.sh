#!/usr/bin/env bash
# Launch to first frame, headless, as a whole process: `cakegame run` on a one-frame script, from exec to
# exit (so an upper bound: the exit is counted too). Prints each run, then the median, p90 and the worst.
#   bench/launch_time.sh [CAKEGAME] [RUNS]      defaults: build/release/cakegame, 20 runs
set -euo pipefail
bin=${1:-"$(dirname "$0")/../build/release/cakegame"}
runs=${2:-20}
[ -x "$bin" ] || { echo "launch_time.sh: no cakegame at $bin" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "frames 1" > "$work/one-frame.txt"
times=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/data"
  start=$(date +%s%N)
  "$bin" run "$work/one-frame.txt" --data "$work/data" > /dev/null 2>&1
  end=$(date +%s%N)
  times+=($(( (end - start) / 1000 )))
done
printf '%s\n' "${times[@]}" | sort -n | awk -v runs="$runs" '
  { t[NR] = $1 }
  END {
    p90 = int((NR * 9 + 9) / 10); if (p90 > NR) p90 = NR
    printf "launch to first frame, headless, %d runs: median %.1f ms, p90 %.1f ms, worst %.1f ms, best %.1f ms\n",
           runs, t[int((NR + 1) / 2)] / 1000, t[p90] / 1000, t[NR] / 1000, t[1] / 1000
  }'
