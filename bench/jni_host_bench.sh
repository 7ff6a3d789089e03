#!/usr/bin/env bash
# What the Java host interface adds: GameNative.frame() and touch() through JNI (this script), against the
# same work called directly (cake_bench --benchmark_filter=BM_Host). Usage: bench/jni_host_bench.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/release}
jars="$build/host/java/cakegame-host.jar:$build/host/java/cakegame-host-bench.jar"
echo "== through JNI (java, libcakegame.so from $build)"
java -Djava.library.path="$build" -cp "$jars" org.sweetbakery.cakegame.bench.HostBench 2>/dev/null
if [ -x "$build/cake_bench" ]; then
  echo "== called directly (cake_bench)"
  "$build/cake_bench" --benchmark_filter='BM_Host' 2>/dev/null
fi
