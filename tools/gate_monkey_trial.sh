#!/usr/bin/env bash
# The parental gate against a long random play: the monkey plays N events (default a million) with the gate
# on and must open no address at all. Uses a release build (./build.sh bench or play builds one).
#   tools/gate_monkey_trial.sh [EVENTS] [SEED]
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-1000000}
seed=${2:-1}
bin=${CAKEGAME:-build/release/cakegame}
[ -x "$bin" ] || { echo "gate_monkey_trial: no $bin (build it with: cmake --preset release && cmake --build --preset release)" >&2; exit 2; }
trace=$(mktemp "${TMPDIR:-/tmp}/gate-monkey-XXXXXX.jsonl")
trap 'rm -f "$trace"' EXIT
start=$(date +%s)
"$bin" monkey --seed "$seed" --events "$events" --set parentalGate=true --trace "$trace"
opened=$(grep -c '"ev":"url"' "$trace" || true)
# Each press on "more fun" plays this sound and opens the gate.
faced=$(grep -c '"file":"sounds/updated/selection.mp3"' "$trace" || true)
echo "gate_monkey_trial: $events events, seed $seed, $(( $(date +%s) - start )) s: the gate faced $faced times" \
     "on \"more fun\" alone, $opened addresses opened"
[ "$opened" -eq 0 ]
