#!/usr/bin/env bash
# Runs every harness built in BUILD/tests/fuzz for SECONDS each, at most JOBS at a time, and fails when any
# of them finds a crash, a sanitizer report, a leak, a time-out or an out-of-memory.
#   tests/fuzz/run.sh BUILD [SECONDS] [JOBS]
# New inputs collect in BUILD/fuzz-corpus/NAME (kept between runs); what fails lands in BUILD/fuzz-crashes,
# each harness's output in BUILD/fuzz-logs/NAME.log.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:?usage: tests/fuzz/run.sh BUILD [SECONDS] [JOBS]}
seconds=${2:-60}
jobs=${3:-$(nproc)}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "fuzz: SECONDS must be a whole number > 0" >&2; exit 2; }

# Seeds: the bundled pack where it holds files of the kind, archives written now for the zip reader, else the
# small corpus committed beside the harness.
seeds_of() {
  case "$1" in
    scene_fuzz) echo assets/scenes assets/Armatures ;;
    particle_fuzz) echo assets/particles ;;
    script_fuzz) echo tests/scripts ;;
    zip_fuzz) echo "$build/fuzz-seeds/zip" ;;
    *) echo "tests/fuzz/corpus/${1%_fuzz}" ;;
  esac
}

mkdir -p "$build/fuzz-corpus" "$build/fuzz-crashes" "$build/fuzz-logs"
if [ -x "$build/tests/fuzz/zip_seeds" ]; then
  "$build/tests/fuzz/zip_seeds" "$build/fuzz-seeds/zip" || { echo "fuzz: zip_seeds failed" >&2; exit 2; }
fi
harnesses=("$build"/tests/fuzz/*_fuzz)
[ -x "${harnesses[0]}" ] || { echo "fuzz: no harness built in $build/tests/fuzz" >&2; exit 2; }

run_one() {
  local bin=$1 name
  name=$(basename "$bin")
  mkdir -p "$build/fuzz-corpus/$name"
  # Leaks count as findings; an input may take 20 s at most and 2 GiB.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$bin" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-crashes/$name-" \
      "$build/fuzz-corpus/$name" $(seeds_of "$name") >"$build/fuzz-logs/$name.log" 2>&1
  echo $? >"$build/fuzz-logs/$name.status"
}

running=0
for bin in "${harnesses[@]}"; do
  run_one "$bin" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
for bin in "${harnesses[@]}"; do
  name=$(basename "$bin")
  status=$(cat "$build/fuzz-logs/$name.status" 2>/dev/null || echo 1)
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-logs/$name.log" | grep -o '[0-9]*$' | tail -1)
  if [ "$status" -eq 0 ]; then
    printf 'fuzz: %-16s %8s runs in %ss: nothing found\n' "$name" "${runs:-?}" "$seconds"
  else
    failed=1
    printf 'fuzz: %-16s FAILED (status %s) after %s runs; see %s\n' "$name" "$status" "${runs:-?}" \
      "$build/fuzz-logs/$name.log"
    grep -m3 -E 'ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error|SUMMARY' "$build/fuzz-logs/$name.log" |
      sed 's/^/      /'
    ls "$build/fuzz-crashes/$name-"* 2>/dev/null | tail -1 | sed 's/^/      reproducer: /'
  fi
done
exit $failed
