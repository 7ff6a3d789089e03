#!/usr/bin/env bash
# One-step set-up on Debian 12: installs the packages the game needs, configures, builds, then plays or tests.
#   ./build.sh play [cakegame play options]   build (release) and start the game
#   ./build.sh test                           build (debug) and run the whole test suite
#   ./build.sh asan                           build with AddressSanitizer + UBSan and run the tests
#   ./build.sh bench                          build (release) and run the benchmarks
#   ./build.sh java-host [OPTIONS]            build (release) and play in the desktop Java host (libcakegame.so)
#   ./build.sh phone                          build the phone's libcakegame.so, run the Java tests and its guard
#   ./build.sh clang-san                      build with clang (ASan, UBSan, float-cast checks) and run the tests
#   ./build.sh tsan                           build with ThreadSanitizer and run the tests
#   ./build.sh fuzz [SECONDS]                 build the fuzz harnesses and run each for SECONDS (default 60)
#   ./build.sh arm64                          cross-build for aarch64, run the C++ tests and the demo under
#                                             qemu-user; the demo's traces must equal this machine's
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config
          libsdl2-dev libsdl2-image-dev libopenal-dev libmpg123-dev libpng-dev libdeflate-dev libcurl4-openssl-dev
          nlohmann-json3-dev libpugixml-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
          openjdk-17-jdk-headless clang-14 libclang-rt-14-dev zlib1g-dev libzip-dev
          libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
          xvfb xdotool  # the player's tests drive a real window on a private X display
          clang-format-14 clang-tidy-14  # tools/format.sh and tools/tidy.sh
          libc++-14-dev libc++abi-14-dev)  # tools/libcxx_check.sh: the phone's C++ library

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "build.sh: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

# The phone's CPU: Debian's cross toolchain and qemu-user, and the libraries' arm64 development packages
# beside this machine's own (multiarch).
ARM64_PACKAGES=(crossbuild-essential-arm64 qemu-user)
for p in libsdl2-dev libsdl2-image-dev libopenal-dev libmpg123-dev libpng-dev libdeflate-dev libcurl4-openssl-dev \
         libpugixml-dev libcpp-httplib-dev libgtest-dev libgmock-dev zlib1g-dev libzip-dev libegl-dev libgles-dev \
         libegl-mesa0 libgl1-mesa-dri; do
  ARM64_PACKAGES+=("$p:arm64")
done

build() {
  local preset=$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$(nproc)"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  play)
    install_packages
    build release
    exec ./build/release/cakegame play "$@"
    ;;
  test)
    install_packages
    build debug
    ctest --preset debug -j "$(nproc)"
    ;;
  asan)
    install_packages
    build asan
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --preset asan -j "$(nproc)"
    ;;
  clang-san)
    install_packages
    build fuzz
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions="$PWD/tests/fuzz/lsan.supp" \
      UBSAN_OPTIONS=print_stacktrace=1 ctest --preset fuzz -j "$(nproc)"
    ;;
  tsan)
    install_packages
    build tsan
    ctest --preset tsan -j "$(nproc)"  # the preset sets TSAN_OPTIONS (tools/tsan.supp)
    ;;
  fuzz)
    install_packages
    build fuzz
    tests/fuzz/run.sh build/fuzz "${1:-60}"
    ;;
  arm64)
    install_packages
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
      if [ "$(id -u)" -ne 0 ]; then sudo dpkg --add-architecture arm64; else dpkg --add-architecture arm64; fi
    fi
    PACKAGES=("${ARM64_PACKAGES[@]}")
    install_packages
    cmake --preset debug >/dev/null
    cmake --build --preset debug --target cakegame  # the traces the arm64 demo must match
    build arm64
    # Optimised (the preset): under emulation the tests take half the time they take unoptimised. The Java tests
    # (an x86-64 JVM) and the player's tests in a window (cakegame under Xvfb) are left out.
    ctest --preset arm64 -j "$(nproc)"
    tools/arm64_demo.sh build/debug build/arm64
    ;;
  bench)
    PACKAGES+=(imagemagick)  # bench/make_pack.sh exports the larger art the benchmarks compare
    install_packages
    build release
    ./build/release/cake_bench "$@"
    ;;
  phone)
    install_packages
    build phone
    ctest --preset phone -j "$(nproc)"
    ;;
  java-host)
    PACKAGES+=(openjdk-17-jdk)  # the window needs AWT, which the headless JDK leaves out
    install_packages
    build release
    exec java -Djava.library.path=build/release -cp build/release/host/java/cakegame-host.jar \
      org.sweetbakery.cakegame.desktop.DesktopHost "$@"
    ;;
  *)
    echo "usage: ./build.sh play|test|phone|asan|clang-san|tsan|bench|fuzz|java-host|arm64" >&2
    exit 2
    ;;
esac
