#!/usr/bin/env bash
# Plays `cakegame demo` with the machine's own cakegame and with the arm64 one under qemu-user; every trace
# must come out the same byte for byte. The screenshots are compared too, and reported.
#   tools/arm64_demo.sh NATIVE_BUILD_DIR ARM64_BUILD_DIR
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: tools/arm64_demo.sh NATIVE_BUILD_DIR ARM64_BUILD_DIR" >&2; exit 2; }
native=$1/cakegame
arm=$2/cakegame
for b in "$native" "$arm"; do [ -x "$b" ] || { echo "arm64_demo.sh: $b not built" >&2; exit 2; }; done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$native" demo --out "$out/native" >"$out/native.log" 2>&1 || { cat "$out/native.log" >&2; exit 1; }
# -L /: Debian's arm64 loader and libraries (see cmake/aarch64-linux-gnu.cmake).
qemu-aarch64 -L / "$arm" demo --out "$out/arm64" >"$out/arm64.log" 2>&1 || { cat "$out/arm64.log" >&2; exit 1; }

status=0
traces=0
for t in "$out"/native/*.trace.jsonl; do
  name=$(basename "$t")
  traces=$((traces + 1))
  if ! cmp -s "$t" "$out/arm64/$name"; then
    echo "arm64_demo.sh: $name differs between $(uname -m) and arm64:" >&2
    diff "$t" "$out/arm64/$name" | head -n 20 >&2 || true
    status=1
  fi
done
[ "$traces" -gt 0 ] || { echo "arm64_demo.sh: the demo wrote no trace" >&2; exit 1; }
[ "$(ls "$out"/arm64/*.trace.jsonl | wc -l)" -eq "$traces" ] || { echo "arm64_demo.sh: not the same traces" >&2; status=1; }
shots=0
same=0
for s in "$out"/native/*.png; do
  shots=$((shots + 1))
  cmp -s "$s" "$out/arm64/$(basename "$s")" && same=$((same + 1))
done
[ "$status" -eq 0 ] && echo "arm64_demo.sh: $traces traces the same on $(uname -m) and arm64; $same of $shots screenshots the same"
exit "$status"
