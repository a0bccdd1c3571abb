#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds and runs the drive module's benchmarks and allocation counts, both
# against the fixed-reply platform and against the host stand-in.
#   scripts/quality/bench.sh [BUILD_DIR] [benchmark options...]
# BUILD_DIR defaults to out/quality-bench (a host tree without the Windows
# builds; only the benchmark programs are built). Run it on a quiet machine:
# the figures are CPU time per call, medians of 5 repetitions.
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-out/quality-bench}
shift || true

cmake -S . -B "$dir" -G Ninja -DKESTRUN_CROSS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
programs=(kestrun_bench_quiet kestrun_bench_standin kestrun_alloc_count_quiet kestrun_alloc_count_standin)
cmake --build "$dir" -j2 --target "${programs[@]}" >/dev/null

for platform in quiet standin; do
  "$dir/bench/kestrun_bench_$platform" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.5 "$@" 2>&1 |
    grep -vE '_(mean|stddev|cv) '
done
for platform in quiet standin; do
  "$dir/bench/kestrun_alloc_count_$platform"
done
