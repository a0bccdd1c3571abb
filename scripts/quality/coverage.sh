#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Line and branch coverage of the drive module (hddinfo/) and the JNI bridge
# (bridge/) by the host tests: the GoogleTest programs and the JVM suite.
#   scripts/quality/coverage.sh [BUILD_DIR]     (default out/quality-coverage)
# Configures a host tree with KESTRUN_COVERAGE=ON (-O0 --coverage) and no
# Windows builds, runs its whole CTest, then prints gcovr's per-file tables
# (uncovered line numbers in the last column) and the totals. Writes an HTML
# report with the lines and branches marked to BUILD_DIR/coverage.html.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-out/quality-coverage}

# Some tests call the module from several threads at once: atomic counter
# updates keep the counts exact (racing increments can even turn negative).
cmake -S . -B "$dir" -G Ninja -DKESTRUN_COVERAGE=ON -DKESTRUN_CROSS=OFF -DKESTRUN_QUALITY=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-fprofile-update=atomic >/dev/null
cmake --build "$dir" -j2 >/dev/null
# Counters from an earlier run would inflate this one.
find "$dir" -name '*.gcda' -delete
if ! ctest --test-dir "$dir" -j2 --output-on-failure >"$dir/ctest.log" 2>&1; then
  tail -n 40 "$dir/ctest.log"
  echo "coverage: some tests failed (full log: $dir/ctest.log)"
  exit 1
fi
grep -E "tests passed" "$dir/ctest.log"

filters=(--root . --object-directory "$dir" --filter 'hddinfo/' --filter 'bridge/')
echo "== lines"
gcovr "${filters[@]}"
echo "== branches"
gcovr "${filters[@]}" --branches
gcovr "${filters[@]}" --html-details "$dir/coverage.html" --print-summary | tail -n 2
