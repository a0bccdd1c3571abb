#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Times the first load() in fresh JVMs: RUNS cold starts (empty cache
# folder), then RUNS warm ones (the copy already there), each warm one
# beside a bare System.load of the cached file in a fresh JVM (KIND=host),
# and prints each run's line, the medians and the ratio of warm CPU to bare
# CPU, which holds across machines and loads better than either figure.
#   KIND=host (default): Vandrel.load() from the test jar that carries the
#     host library, end to end (testing/LoadMain).
#   KIND=dll: kestrun.jar's own x64 DLL, as a Windows JVM loads it: copied,
#     hashed and checked in the cache; only the platform's load itself gets
#     the host library, as a DLL cannot load here (RealDllLoadMain).
#   JAR=path: another kestrun.jar (or, for KIND=host, test jar) to time.
#   CHECKED=1: the cache folder is named by kestrun.cache.dir, whose every
#     level is then checked for other writers on each start; otherwise it is
#     the default per-user folder (LOCALAPPDATA, or java.io.tmpdir off
#     Windows), pointed into a temporary folder.
# usage: scripts/quality/load_time.sh [RUNS] [BUILD_DIR]
set -euo pipefail
runs=${1:-11}
build=${2:-$(cd "$(dirname "$0")/../.." && pwd)/out/host}
java=${JAVA:-/usr/lib/jvm/java-17-openjdk-amd64/bin/java}
kind=${KIND:-host}
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT

case $kind in
  host)
    classpath=${JAR:-$build/tests/java/kestrun-host.jar}:$build/tests/java/classes
    main=net.orvek.vesk_orla.networkinfo.testing.LoadMain
    ;;
  dll)
    classpath=${JAR:-$build/java/kestrun.jar}:$build/tests/java/classes
    main=net.orvek.vesk_orla.networkinfo.RealDllLoadMain
    ;;
  *)
    echo "load_time: KIND is host or dll" >&2
    exit 2
    ;;
esac
echo "load_time: $runs cold and $runs warm starts of $main on $java" >&2

if [ "${CHECKED:-0}" = 1 ]; then
  where=(-Dkestrun.cache.dir="$cache/cache")
else
  where=(-Djava.io.tmpdir="$cache/cache")
fi
once() { # extra JVM options...
  mkdir -p "$cache/cache"
  LOCALAPPDATA="$cache/cache" "$java" "${where[@]}" "$@" \
    -Dkestrun.library="$(ls "$build"/tests/java/stripped/*)" -cp "$classpath" "$main" \
    2>/dev/null | head -n 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for start in cold warm; do
  : >"$cache/$start"
  : >"$cache/bare"
  for _ in $(seq "$runs"); do
    [ "$start" = cold ] && rm -rf "$cache/cache"
    once | tee -a "$cache/$start"
    if [ "$start" = warm ] && [ "$kind" = host ]; then
      once -Dkestrun.bare="$(find "$cache/cache" -type f -name '*.so' | head -n 1)" |
        tee -a "$cache/bare"
    fi
  done
  # loaded NAME in WALL us (CPU CPU us), wrote BYTES bytes
  echo "$start: median wall $(awk '{ print $4 }' "$cache/$start" | median) us," \
    "CPU $(awk '{ print $7 }' "$cache/$start" | median) us" \
    "(fastest $(awk '{ print $7 }' "$cache/$start" | sort -n | head -n 1) us)," \
    "written $(awk '{ print $10 }' "$cache/$start" | median) bytes;" \
    "files in the cache: $(find "$cache/cache" -type f | wc -l)"
done
if [ -s "$cache/bare" ]; then
  warm=$(awk '{ print $7 }' "$cache/warm" | median)
  bare=$(awk '{ print $7 }' "$cache/bare" | median)
  echo "bare System.load: median CPU $bare us; warm load() / bare: $(awk -v w="$warm" -v b="$bare" 'BEGIN { printf "%.1f", w / b }')"
fi
