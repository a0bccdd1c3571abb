#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every test: installs what is missing, builds the host tree (which
# cross-builds the three DLLs and their Windows test programs), then CTest.
# Arguments go to CTest. A skipped test fails the run, naming it and what
# this machine lacks: a green run means all three DLLs ran.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cache.sh
mkdir -p out

bash scripts/setup.sh
kestrun_step out/test-configure.log "test: configuring out/host" \
  cmake -S . -B out/host -G Ninja -DKESTRUN_CROSS=ON
kestrun_step out/test-build.log "test: building the host tree and the three cross trees" \
  cmake --build out/host -j2
start=$(date +%s)
echo "test: running CTest (2 jobs)" >&2
status=0
ctest --test-dir out/host --output-on-failure -j2 "$@" | tee out/test-ctest.log || status=$?
echo "test: CTest took $(( $(date +%s) - start )) s" >&2

skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' out/test-ctest.log)
if [ -n "$skipped" ]; then
  echo "test.sh: FAILED: $(wc -l <<<"$skipped") tests were skipped, so not every DLL ran:" $skipped >&2
  grep -ho 'wine.sh: skipped: .*' out/host/Testing/Temporary/LastTest.log | sort -u | sed 's/^/  /' >&2 || true
  exit 1
fi
exit "$status"
