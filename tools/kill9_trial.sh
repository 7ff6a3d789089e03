#!/usr/bin/env bash
# The kill -9 trial: the game changes its settings store continually (the sound button tapped over and over)
# and is killed with SIGKILL at a random moment, RUNS times. Before each run the host's own keys are planted
# into the store file, as the Java host does; after each kill the file must be whole (an XML <map> that the
# game reads without setting it aside), hold the planted keys unchanged, and the game must start on it again.
# Stray temporary files must not pile up from run to run (the lock file beside the store stays by design).
#   tools/kill9_trial.sh [-n RUNS] [-j JOBS] [-s SEED] [-b CAKEGAME] [-k]
#     -n RUNS     kills in total (default 20)      -j JOBS    runs side by side, each on its own data folder
#     -s SEED     for the kill moments (default 1) -b CAKEGAME the runner (default build/debug/cakegame)
#     -k          keep the work folder
set -uo pipefail
cd "$(dirname "$0")/.."

runs=20 jobs=1 seed=1 bin=build/debug/cakegame keep=0
while getopts "n:j:s:b:k" opt; do
  case $opt in
    n) runs=$OPTARG ;; j) jobs=$OPTARG ;; s) seed=$OPTARG ;; b) bin=$OPTARG ;; k) keep=1 ;;
    *) sed -n '2,11p' "$0" >&2; exit 2 ;;
  esac
done
for v in "$runs" "$jobs" "$seed"; do
  [[ "$v" =~ ^[0-9]+$ ]] || { echo "kill9: '$v' is not a whole number" >&2; exit 2; }
done
[ "$jobs" -ge 1 ] && [ "$runs" -ge 1 ] || { echo "kill9: RUNS and JOBS must be at least 1" >&2; exit 2; }
[ -x "$bin" ] || { echo "kill9: no runner at $bin (build it, or give -b)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/cake_kill9.XXXXXX")
[ "$keep" -eq 1 ] || trap 'rm -rf "$work"' EXIT

# A session that writes the store in almost every frame: past the loading screen, then the main menu's sound
# button tapped in every frame.
{
  echo "wait 7"
  for _ in $(seq 20000); do echo "tap 680 40"; echo "frames 1"; done
} >"$work/taps.txt"
echo "wait 1" >"$work/restart.txt"

# The host's keys for run N, in the store's own spelling of them.
host_lines() {
  local n=$1
  printf '    <int name="useCase" value="%d" />\n' $((n % 3))
  printf '    <boolean name="BigBannerCross" value="%s" />\n' "$([ $((n % 2)) -eq 0 ] && echo true || echo false)"
  printf '    <boolean name="isOnMain" value="%s" />\n' "$([ $((n % 4)) -lt 2 ] && echo true || echo false)"
  printf '    <string name="hostTrialRun">run %d &amp; &lt;host&gt;</string>\n' "$n"
}

# Replaces the host's keys in the file (or makes a file of them), as the host's preference editor does.
plant() {
  local file=$1 n=$2 tmp="$1.host"
  mkdir -p "$(dirname "$file")"
  {
    echo "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>"
    echo "<map>"
    if [ -f "$file" ]; then
      grep -v -e '^<?xml' -e '^<map' -e '^</map>' \
        -e 'name="useCase"' -e 'name="BigBannerCross"' -e 'name="isOnMain"' -e 'name="hostTrialRun"' "$file"
    fi
    host_lines "$n"
    echo "</map>"
  } >"$tmp" && mv "$tmp" "$file"
}

# Empty when the file is whole and holds run N's host keys; otherwise what is wrong.
check() {
  local dir=$1 n=$2 file="$1/shared_prefs/settings.xml" line
  [ -f "$file" ] || { echo "the store file is gone"; return; }
  ls "$file".corrupt-* >/dev/null 2>&1 && { echo "the game set the file aside as unreadable"; return; }
  [ "$(tail -n 1 "$file")" = "</map>" ] || { echo "torn file: it does not end with </map>"; return; }
  head -n 1 "$file" | grep -q '^<?xml' || { echo "torn file: no XML declaration"; return; }
  while IFS= read -r line; do
    [ "$(grep -cF -- "$line" "$file")" -eq 1 ] || { echo "host key lost or doubled: $line"; return; }
  done < <(host_lines "$n")
}

# The moment of each kill is uniform over most of one session (its length measured first): a kill after the
# session has ended would test nothing.
session_ms=
for _ in 1 2 3; do  # the shortest of three: the first run also pays for a cold cache
  start=$(date +%s%N)
  "$bin" run "$work/taps.txt" --data "$work/calibrate" >/dev/null 2>&1
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ -z "$session_ms" ] || [ "$ms" -lt "$session_ms" ] && session_ms=$ms
done
[ "$session_ms" -ge 50 ] || session_ms=50
echo "kill9: a full session takes ${session_ms} ms; $runs kills at random moments within it, $jobs at a time"

lane() {
  local lane=$1 count=$2 data="$work/lane$1" out="$work/lane$1.result"
  local killed=0 ended=0 failed=0 most_stray=0 n why status delay pid stray
  RANDOM=$((seed * 1000 + lane))
  for ((n = 1; n <= count; n++)); do
    plant "$data/shared_prefs/settings.xml" "$n"
    delay=$(( (RANDOM * 32768 + RANDOM) % (session_ms * 9 / 10) ))
    "$bin" run "$work/taps.txt" --data "$data" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); else ended=$((ended + 1)); fi
    wait "$pid" 2>/dev/null
    stray=$(find "$data/shared_prefs" -mindepth 1 -maxdepth 1 ! -name settings.xml ! -name settings.xml.lock | wc -l)
    [ "$stray" -gt "$most_stray" ] && most_stray=$stray
    why=$(check "$data" "$n")
    if [ -z "$why" ]; then
      "$bin" run "$work/restart.txt" --data "$data" >"$work/lane$lane.restart.log" 2>&1
      status=$?
      if [ "$status" -ne 0 ]; then why="the game did not start again on the file (status $status)"
      else why=$(check "$data" "$n"); fi
    fi
    if [ -n "$why" ]; then
      failed=$((failed + 1))
      echo "kill9: lane $lane run $n (killed after ${delay} ms): $why" >&2
      cp -r "$data/shared_prefs" "$work/failed-lane$lane-run$n" 2>/dev/null
      rm -rf "$data"  # start the next run afresh
    fi
  done
  stray=$(find "$data/shared_prefs" -mindepth 1 -maxdepth 1 ! -name settings.xml ! -name settings.xml.lock 2>/dev/null | wc -l)
  echo "$killed $ended $failed $most_stray $stray" >"$out"
}

t0=$(date +%s)
for ((l = 0; l < jobs; l++)); do
  count=$(( runs / jobs + (l < runs % jobs ? 1 : 0) ))
  [ "$count" -gt 0 ] && lane "$l" "$count" &
done
wait

killed=0 ended=0 failed=0 most_stray=0 left=0
for f in "$work"/lane*.result; do
  read -r k e fl m s <"$f"
  killed=$((killed + k)) ended=$((ended + e)) failed=$((failed + fl))
  [ "$m" -gt "$most_stray" ] && most_stray=$m
  left=$((left + s))
done
echo "kill9: $runs runs in $(( $(date +%s) - t0 )) s: $killed killed mid-session, $ended ended first;" \
     "$failed failed; at most $most_stray stray files beside the store after a kill, $left left at the end"
[ "$keep" -eq 1 ] && echo "kill9: work folder kept: $work"
# A store that leaves a temporary file behind on every kill would grow without bound.
if [ "$left" -gt 0 ]; then
  echo "kill9: stray temporary files are not cleaned up at the next start" >&2
  failed=$((failed + 1))
fi
[ "$failed" -eq 0 ]
