#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# kestrun.jar as an OSGi bundle in Apache Felix: builds the host program and
# a consumer bundle, then runs the host (tests/osgi/host/FelixHost.java)
# with the framework's cache in WORK_DIR: first with kestrun.jar itself,
# whose call fails off Windows the documented way, then, when HOST_JAR is
# given, with kestrun.jar's manifest on the jar that carries the host
# library, so that the library is loaded, and loaded again after the
# refresh, inside the framework.
# usage: run_osgi.sh JDK_HOME FELIX_JAR KESTRUN_JAR WORK_DIR [HOST_JAR]
set -eu
jdk=$1 felix=$2 jar=$3 work=$4 host_jar=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work"
mkdir -p "$work/host" "$work/consumer"
"$jdk/bin/javac" --release 8 -Xlint:all,-options -Werror -d "$work/host" -cp "$felix" \
  "$here/host/FelixHost.java"
"$jdk/bin/javac" --release 8 -Xlint:all,-options -Werror -d "$work/consumer" -cp "$felix:$jar" \
  "$here/consumer/Activator.java"
"$jdk/bin/jar" --create --file "$work/consumer.jar" --manifest "$here/consumer/MANIFEST.MF" \
  -C "$work/consumer" .
# Felix 4.6 makes its boot-delegation class loader by reflection.
opens=
if "$jdk/bin/java" --add-opens java.base/java.security=ALL-UNNAMED -version >/dev/null 2>&1; then
  opens="--add-opens java.base/java.security=ALL-UNNAMED"
fi
run() { # bundle jar, framework cache
  # shellcheck disable=SC2086
  "$jdk/bin/java" $opens -Dkestrun.cache.dir="$work/kestrun-cache" -cp "$work/host:$felix" \
    FelixHost "$1" "$work/consumer.jar" "$2"
}
mkdir -p "$work/kestrun-cache"
echo "run_osgi: kestrun.jar"
run "$jar" "$work/cache"
[ -n "$host_jar" ] || exit 0
echo "run_osgi: kestrun.jar's manifest on the jar with the host library"
unzip -p "$jar" META-INF/MANIFEST.MF | grep -v '^Created-By' >"$work/MANIFEST.MF"
cp "$host_jar" "$work/kestrun-host-bundle.jar"
"$jdk/bin/jar" --update --file "$work/kestrun-host-bundle.jar" --manifest "$work/MANIFEST.MF" 2>/dev/null
run "$work/kestrun-host-bundle.jar" "$work/cache-host"
