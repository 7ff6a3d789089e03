#!/usr/bin/env bash
# A copy of an asset pack with every PNG scaled by ImageMagick (its default export: gAMA and cHRM chunks,
# the filters it picks), for the benchmarks that ask how the game copes with larger art. Everything else is
# copied as it is. Made once: a finished pack is left alone.
#   bench/make_pack.sh SRC OUT [PERCENT]      PERCENT of each side, default 200
set -euo pipefail
src=$1
out=$2
percent=${3:-200}
[ -f "$out/.complete" ] && exit 0
command -v convert >/dev/null || { echo "make_pack.sh: ImageMagick's convert is needed" >&2; exit 2; }
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
(cd "$src" && find . -type d) | (cd "$out.tmp" && xargs mkdir -p)
(cd "$src" && find . -type f ! -name '*.png') | while read -r f; do cp "$src/$f" "$out.tmp/$f"; done
(cd "$src" && find . -type f -name '*.png' -print0) |
  xargs -0 -P "$(nproc)" -n 16 sh -c 'from=$1 to=$2; shift 2; for f; do convert "$from/$f" -resize '"$percent"'% "$to/$f"; done' \
    sh "$src" "$out.tmp"
touch "$out.tmp/.complete"
rm -rf "$out"
mv "$out.tmp" "$out"
