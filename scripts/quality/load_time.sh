#!/usr/bin/env bash
# Times Vandrel.load() in fresh JVMs from the test jar that carries the host
# library: RUNS cold starts (empty cache folder), then RUNS warm ones (the
# copy already there), and prints each run's line and the medians.
# usage: scripts/quality/load_time.sh [RUNS] [BUILD_DIR]
set -euo pipefail
runs=${1:-11}
build=${2:-$(cd "$(dirname "$0")/../.." && pwd)/out/host}
java=${JAVA:-/usr/lib/jvm/java-17-openjdk-amd64/bin/java}
classpath=$build/tests/java/kestrun-host.jar:$build/tests/java/classes
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT

once() {
  "$java" -Dkestrun.cache.dir="$cache/cache" -cp "$classpath" \
    net.orvek.vesk_orla.networkinfo.testing.LoadMain 2>/dev/null | head -n 1
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for kind in cold warm; do
  : >"$cache/$kind"
  for _ in $(seq "$runs"); do
    [ "$kind" = cold ] && rm -rf "$cache/cache"
    once | tee -a "$cache/$kind"
  done
  # loaded NAME in WALL us (CPU CPU us), wrote BYTES bytes
  echo "$kind: median wall $(awk '{ print $4 }' "$cache/$kind" | median) us," \
    "CPU $(awk '{ print $7 }' "$cache/$kind" | median) us," \
    "written $(awk '{ print $10 }' "$cache/$kind" | median) bytes;" \
    "files in the cache: $(find "$cache/cache" -type f | wc -l)"
done
