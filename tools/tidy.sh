#!/usr/bin/env bash
# Runs clang-tidy 14 with the repository's .clang-tidy over the product code (engine/, game/, tools/; the tests
# are left out), one source per job, all cores; fails on any finding.
#   tools/tidy.sh [BUILD_DIR]   the compile database comes from BUILD_DIR (default build/tidy), configured
#                               here for clang 14; nothing is compiled
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
command -v "$CLANG_TIDY" >/dev/null || { echo "tidy.sh: $CLANG_TIDY not found (apt-get install clang-tidy-14)" >&2; exit 2; }
dir=${1:-build/tidy}

# Configured every time, so that sources added since the last run are in the database.
mkdir -p "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DCAKE_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$dir/tidy-configure.log" 2>&1 ||
  { cat "$dir/tidy-configure.log" >&2; exit 2; }

# The product sources the database knows (a header is checked through the sources that include it).
mapfile -t files < <(git ls-files -- engine game tools | grep -E '\.cpp$' |
                     grep -Fxf <(sed -n 's|^ *"file": "'"$PWD"'/\(.*\)",\?$|\1|p' "$dir/compile_commands.json" | sort -u))
[ ${#files[@]} -gt 0 ] || { echo "tidy.sh: no product source in $dir/compile_commands.json" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 1 "$CLANG_TIDY" -p "$dir" --quiet >"$out" 2> >(grep -v ' warnings\? \(and [0-9]* errors\? \)\?generated\.$' >&2) ||
  status=$?
findings=$(grep -cE '^[^ ].*:[0-9]+:[0-9]+: (warning|error): ' "$out" || true)
if [ "$status" -ne 0 ] || [ "$findings" -gt 0 ]; then
  cat "$out"
  echo "tidy.sh: $findings findings in ${#files[@]} sources" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} sources, no finding"
