#!/usr/bin/env bash
# Formats the C++ sources with clang-format 14 and the repository's .clang-format.
#   tools/format.sh           rewrite the files in place
#   tools/format.sh --check   change nothing; list the files that differ, the number of lines that would
#                             change, and fail if there are any
set -euo pipefail
cd "$(dirname "$0")/.."

CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}
command -v "$CLANG_FORMAT" >/dev/null || { echo "format.sh: $CLANG_FORMAT not found (apt-get install clang-format-14)" >&2; exit 2; }

mode=apply
case "${1:-}" in
  "") ;;
  --check) mode=check ;;
  *) echo "usage: tools/format.sh [--check]" >&2; exit 2 ;;
esac

mapfile -t files < <(git ls-files -- engine game tools tests bench host |
                     grep -E '\.(c|cc|cpp|h|hpp)$' | grep -v '^tests/fuzz/corpus/')

if [ "$mode" = apply ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$CLANG_FORMAT" -i --style=file
  exit 0
fi

# One line per differing file: the count of its lines clang-format would rewrite.
check_one() { n=$("$CLANG_FORMAT" --style=file "$1" | diff -U0 "$1" - | grep -c '^-[^-]' || true); [ "$n" -gt 0 ] && echo "$n $1" || true; }
export -f check_one
export CLANG_FORMAT
report=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -I{} bash -c 'check_one "$1"' _ {} | sort -k2)
if [ -z "$report" ]; then
  echo "format.sh: ${#files[@]} files formatted"
  exit 0
fi
echo "$report" | awk '{print "  " $2 ": " $1 " lines"}'
echo "$report" | awk -v all="${#files[@]}" '{n += $1; f++} END {printf "format.sh: %d lines in %d of %d files differ from .clang-format (run tools/format.sh)\n", n, f, all}'
exit 1
