#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Checks kestrun.jar as a module and as a program: the descriptor Java 9
# and later see (with the diagnostics as its main class), the manifest, the
# module run by name from the module path and from a jlink image that holds
# it (run here, off Windows, each must fail to load naming the module, exit
# status 1), the options that hold the library against change in that image,
# java -jar's status for bad usage, and --fingerprint's off Windows.
# usage: check_module.sh JDK_HOME JAR WORK_DIR VERSION TEST_CLASSES
set -eu
jdk=$1 jar=$2 work=$3 version=$4 classes=$5
module=net.orvek.vesk_orla.networkinfo
fail() {
  echo "check_module: $*" >&2
  exit 1
}
rm -rf "$work"
mkdir -p "$work"

"$jdk/bin/jar" --describe-module --file "$jar" --release 9 >"$work/describe.txt"
cat "$work/describe.txt"
grep -q "^$module@$version " "$work/describe.txt" || fail "no module $module@$version"
grep -qx "exports $module" "$work/describe.txt" || fail "the package is not exported"
grep -qx "main-class $module.Diagnostics" "$work/describe.txt" ||
  fail "the descriptor names no main class"

# Continuation lines (a space first) joined to the line they continue.
unzip -p "$jar" META-INF/MANIFEST.MF | tr -d '\r' | sed -e ':a' -e 'N' -e '$!ba' -e 's/\n //g' \
  >"$work/MANIFEST.MF"
# OSGi: a snapshot's qualifier follows a dot.
bundle_version=$(echo "$version" | sed 's/-SNAPSHOT$/.SNAPSHOT/')
for attribute in "Main-Class: $module.Diagnostics" "Enable-Native-Access: ALL-UNNAMED" \
  "Multi-Release: true" "Bundle-ManifestVersion: 2" "Bundle-SymbolicName: $module" \
  "Bundle-Version: $bundle_version" "Export-Package: $module;version=\"$bundle_version\""; do
  grep -qx "$attribute" "$work/MANIFEST.MF" || fail "manifest lacks '$attribute'"
done

echo "check_module: linking a runtime image that holds $module"
"$jdk/bin/jlink" --module-path "$jar" --add-modules "$module" --output "$work/image"
"$work/image/bin/java" --list-modules | grep -q "^$module@$version\$" ||
  fail "the image does not list $module@$version"
# Named by the module alone: the descriptor's main class runs.
run_module() { # name, java, module-path arguments...
  name=$1 java=$2
  shift 2
  status=0
  "$java" "$@" -m "$module" >"$work/$name.txt" 2>&1 || status=$?
  cat "$work/$name.txt"
  [ "$status" -eq 1 ] || fail "$name: the report ended with status $status, want 1"
  grep -q "Kestrun runs on Windows only" "$work/$name.txt" || fail "$name: no Windows-only reason"
  grep -q "Kestrun (module $module) could not be loaded" "$work/$name.txt" ||
    fail "$name: the loader's error does not name the module"
}
run_module image-run "$work/image/bin/java"
# The image must hold jdk.unsupported, whose options deny others writing,
# renaming and deleting the library while it loads.
"$work/image/bin/java" --add-opens "$module/$module=ALL-UNNAMED" -cp "$classes" \
  net.orvek.vesk_orla.networkinfo.testing.HeldOptionsMain >"$work/held.txt"
cat "$work/held.txt"
grep -qx "\[READ, NOSHARE_WRITE, NOSHARE_DELETE\]" "$work/held.txt" ||
  fail "the image holds the library with $(cat "$work/held.txt") alone"
run_module module-path-run "$jdk/bin/java" -p "$jar"

status=0
"$jdk/bin/java" -jar "$jar" --no-such-option >"$work/usage.txt" 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "bad usage ended with status $status, want 2"
grep -q "^usage: java -jar kestrun.jar" "$work/usage.txt" || fail "bad usage printed no usage"

# The fingerprint report fails off Windows as the full report does.
status=0
"$jdk/bin/java" -jar "$jar" --fingerprint >"$work/fingerprint.txt" 2>&1 || status=$?
cat "$work/fingerprint.txt"
[ "$status" -eq 1 ] || fail "--fingerprint ended with status $status, want 1 (no library off Windows)"
grep -q "^library: NOT LOADED" "$work/fingerprint.txt" || fail "--fingerprint: no NOT LOADED line"
grep -q "Kestrun runs on Windows only" "$work/fingerprint.txt" || fail "--fingerprint: no Windows-only reason"

# JDK 24 and later warn when a class-path library calls System.loadLibrary
# unless native access is granted; the manifest grants it to java -jar.
for java in /usr/lib/jvm/*/bin/java; do
  "$java" --enable-native-access=ALL-UNNAMED -version >/dev/null 2>&1 || continue
  status=0
  "$java" -jar "$jar" >"$work/jar-run.txt" 2>&1 || status=$?
  [ "$status" -eq 1 ] || fail "$java -jar: status $status, want 1 (no library off Windows)"
  if grep -i "warning" "$work/jar-run.txt"; then
    fail "$java -jar printed a warning"
  fi
done
echo "check_module: all checks passed"
