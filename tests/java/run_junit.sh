#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Runs the JVM suite on one java binary with -Xcheck:jni and fails when the
# launcher reports a failed test, when no test ran, or when the JVM printed
# a JNI warning (those do not fail a test on their own).
# usage: run_junit.sh JAVA JUNIT_JAR LOG LIBRARY CLASSPATH TEST_CLASSES ALT_CLASSPATH
#                     [HOST_CLASSPATH [SOURCE_DIR]]
# HOST_CLASSPATH: a jar that carries the host library, with the test classes.
# SOURCE_DIR: the source tree, for tests that read the bridge's sources.
set -u
java=$1 junit=$2 log=$3 library=$4 classpath=$5 test_classes=$6 alt_classpath=$7
host_classpath=${8:-} source_dir=${9:-}

options="-Xcheck:jni"
# Newer JVMs warn about System.load from the class path unless native access
# is granted; JVMs that predate the option reject it, so probe first.
if "$java" --enable-native-access=ALL-UNNAMED -version >/dev/null 2>&1; then
  options="$options --enable-native-access=ALL-UNNAMED"
fi

# shellcheck disable=SC2086
"$java" $options \
  -Dkestrun.library="$library" \
  -Dkestrun.jvmOptions="$options" \
  -Dkestrun.testClasspath="$classpath" \
  -Dkestrun.altClasspath="$alt_classpath" \
  -Dkestrun.hostClasspath="$host_classpath" \
  -Dkestrun.sourceDir="$source_dir" \
  -jar "$junit" --disable-banner --details=tree --disable-ansi-colors \
  --class-path "$classpath" --scan-class-path "$test_classes" >"$log" 2>&1
status=$?
cat "$log"

if grep -E '^WARNING in native method|^WARNING: JNI' "$log" >/dev/null; then
  echo "run_junit: JNI warnings in $log" >&2
  exit 1
fi
# A JVM on Windows ends its lines with CR LF.
failed=$(sed -n 's/^\[ *\([0-9][0-9]*\) tests failed *\][[:space:]]*$/\1/p' "$log")
passed=$(sed -n 's/^\[ *\([0-9][0-9]*\) tests successful *\][[:space:]]*$/\1/p' "$log")
if [ -z "$failed" ] || [ -z "$passed" ]; then
  echo "run_junit: no test summary in $log" >&2
  exit 1
fi
if [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ] || [ "$status" -ne 0 ]; then
  echo "run_junit: $failed failed, $passed passed, launcher status $status" >&2
  exit 1
fi
exit 0
