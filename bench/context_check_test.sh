#!/usr/bin/env bash
# The benchmark binary's own check: the GLES benchmarks release their context (status 0), and a benchmark
# that leaves one current is named and fails the run.
#   bench/context_check_test.sh CAKE_BENCH
set -uo pipefail
bench=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if ! "$bench" --benchmark_filter='^BM_Frame/960x640/gles2/Loading$|^BM_GpuUploadsOverAPlaythrough_Bundled' \
     --benchmark_min_time=0.001 >"$out" 2>&1; then
  cat "$out"
  echo "FAIL: a GLES benchmark left its context current (or failed)"
  exit 1
fi
grep -q "BM_Frame/960x640/gles2/Loading" "$out" || { cat "$out"; echo "FAIL: the GLES benchmark did not run"; exit 1; }
if CAKE_BENCH_PLANTED_LEAK=1 "$bench" --benchmark_filter='^BM_PlantedContextLeak' >"$out" 2>&1; then
  cat "$out"
  echo "FAIL: a context left current went unnoticed"
  exit 1
fi
grep -q "BM_PlantedContextLeak.* left an EGL context current" "$out" || { cat "$out"; echo "FAIL: not named"; exit 1; }
echo "ok"
