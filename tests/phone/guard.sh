#!/usr/bin/env bash
# What a phone loads: checks a libcakegame.so from outside, as the dynamic loader and `strings` see it.
#   tests/phone/guard.sh LIBRARY SOURCE_DIR BUILD_DIR
# Fails (listing every finding) when the library needs a library outside the phone's list, leaves an SDL or
# SDL_mixer symbol to be found elsewhere, exports anything but JNI_OnLoad and GameNative's natives, or holds a
# path of the machine that built it.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 LIBRARY SOURCE_DIR BUILD_DIR" >&2; exit 2; }
lib=$1 src=$2 build=$3
[ -f "$lib" ] || { echo "guard: no library at $lib" >&2; exit 2; }
found=0
say() { echo "guard: $*"; found=1; }

# The C and C++ runtimes, zlib, EGL, GLESv2, libcurl, pugixml, libdeflate, libpng, OpenAL Soft, mpg123, libzip,
# and Android's log (the system log under Android).
allowed='^(libc|libm|libdl|libpthread|librt|ld-linux-[a-z0-9_-]+|ld-linux|libstdc\+\+|libc\+\+|libc\+\+_shared|libc\+\+abi|libgcc_s|libz|libEGL|libGLESv2|libcurl|libpugixml|libdeflate|libpng16|libopenal|libmpg123|libzip|liblog)\.so(\.[0-9]+)*$'
needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[ -n "$needed" ] || say "no NEEDED entry read from $lib"
while read -r n; do
  [ -z "$n" ] || [[ $n =~ $allowed ]] || say "needs $n"
done <<<"$needed"

while read -r s; do
  [ -z "$s" ] || say "leaves $s undefined"
done < <(nm -D --undefined-only "$lib" | awk '{print $NF}' | grep -E '^(SDL_|Mix_|IMG_)' || true)

while read -r s; do
  [ -z "$s" ] || [[ $s == JNI_OnLoad || $s == Java_org_sweetbakery_cakegame_GameNative_* ]] || say "exports $s"
done < <(nm -D --defined-only "$lib" | awk '{print $NF}')

for dir in "$src" "$build" "$(realpath "$src")" "$(realpath "$build")" /usr/include/ /usr/lib/; do
  if hit=$(strings -a "$lib" | grep -F -m 3 "$dir"); then
    while read -r h; do say "holds the build machine's path: $h"; done <<<"$hit"
  fi
done

[ $found -eq 0 ] && echo "guard: $lib needs only: $(echo $needed)"
exit $found
