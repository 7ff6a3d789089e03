#!/usr/bin/env bash
# Compiles every source that goes into libcakegame.so with clang 14 against LLVM's libc++ (the C++ library a
# phone's toolchain ships, where GCC's libstdc++ is what the other builds use), syntax only: nothing is
# built. Fails on any error.
#   tools/libcxx_check.sh [BUILD_DIR]   configured here (default build/libcxx), from the phone preset when
#                                       there is one
set -euo pipefail
cd "$(dirname "$0")/.."

CXX=${CXX:-clang++-14}
command -v "$CXX" >/dev/null || { echo "libcxx_check.sh: $CXX not found (apt-get install clang-14)" >&2; exit 2; }
[ -e /usr/lib/llvm-14/include/c++/v1/vector ] ||
  { echo "libcxx_check.sh: libc++ not found (apt-get install libc++-14-dev libc++abi-14-dev)" >&2; exit 2; }
dir=${1:-build/libcxx}

preset=()
grep -q '"name": *"phone"' CMakePresets.json && preset=(--preset phone)
# Configured every time, so that sources added since the last run are seen.
mkdir -p "$dir"
cmake -S . "${preset[@]}" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 \
      -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCAKE_BENCH=OFF \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >"$dir/libcxx-configure.log" 2>&1 ||
  { cat "$dir/libcxx-configure.log" >&2; exit 2; }

# The library's sources, as the build graph has them (its own and those of the static libraries inside it).
lib=$(ninja -C "$dir" -t targets all | sed -n 's|^\(\(.*/\)\{0,1\}libcakegame\.so\): .*|\1|p' | head -n 1)
[ -n "$lib" ] || { echo "libcxx_check.sh: no libcakegame.so in $dir's build graph" >&2; exit 2; }
mapfile -t sources < <(ninja -C "$dir" -t inputs "$lib" | grep -E '\.(cpp|cc|c)$' | sort -u)
[ ${#sources[@]} -gt 0 ] || { echo "libcxx_check.sh: $lib has no sources" >&2; exit 2; }

# Each source's command from the compile database (JSON strings unescaped), run with -fsyntax-only.
commands=$(mktemp)
out=$(mktemp)
trap 'rm -f "$commands" "$out"' EXIT
awk -v want="$(printf '%s\n' "${sources[@]}")" '
  function unjson(s) { gsub(/\\"/, "\"", s); gsub(/\\\\/, "\\", s); return s }
  BEGIN { n = split(want, w, "\n"); for (i = 1; i <= n; ++i) if (w[i] != "") wanted[w[i]] = 1 }
  /^  "directory": / { d = $0; sub(/^  "directory": "/, "", d); sub(/",?$/, "", d) }
  /^  "command": / { c = $0; sub(/^  "command": "/, "", c); sub(/",?$/, "", c) }
  /^  "file": / {
    f = $0; sub(/^  "file": "/, "", f); sub(/",?$/, "", f)
    if (f in wanted && !(f in seen)) { seen[f] = 1; printf "%s\t%s\n", unjson(d), unjson(c) }
  }' "$dir/compile_commands.json" >"$commands"
found=$(wc -l <"$commands")
[ "$found" -eq ${#sources[@]} ] ||
  { echo "libcxx_check.sh: $found of ${#sources[@]} sources in $dir/compile_commands.json" >&2; exit 2; }

status=0
tr '\n' '\0' <"$commands" |
  xargs -0 -P "$(nproc)" -n 1 bash -c 'cd "${1%%$'"'\t'"'*}" && eval "${1#*$'"'\t'"'} -fsyntax-only"' syntax \
    >"$out" 2>&1 || status=$?
errors=$(grep -cE ':[0-9]+:[0-9]+: (fatal )?error: ' "$out" || true)
if [ "$status" -ne 0 ] || [ "$errors" -gt 0 ]; then
  cat "$out"
  echo "libcxx_check.sh: $errors errors in ${#sources[@]} sources of $lib against libc++" >&2
  exit 1
fi
[ -s "$out" ] && cat "$out"
echo "libcxx_check.sh: ${#sources[@]} sources of $lib compile against libc++"
