#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every fuzz target for SECONDS each, one after the other (one core),
# and prints the executions and any finding per target.
#   scripts/quality/fuzz.sh [SECONDS] [BUILD_DIR]
# BUILD_DIR holds the targets (default out/quality-fuzz), configured and built
# here from fuzz/ with clang. New inputs go to BUILD_DIR/corpus/<target>,
# findings to BUILD_DIR/artifacts; the committed corpus is only read.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-300}
dir=${2:-out/quality-fuzz}

# Configured every time: the module's source list is read from hddinfo/.
cmake -S fuzz -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j2 >/dev/null

status=0
for target in flip_and_code_bytes zero_rights_reply decode_result trim; do
  mkdir -p "$dir/corpus/$target" "$dir/artifacts"
  extra=()
  case $target in
    decode_result) extra=(-max_len=529) ;;
    zero_rights_reply) extra=(-max_len=12000) ;;
  esac
  log="$dir/$target.log"
  if "$dir/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -close_fd_mask=2 -artifact_prefix="$dir/artifacts/$target-" "${extra[@]}" \
      "$dir/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    result=clean
  else
    result="FINDING (see $log and $dir/artifacts)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log")
  cov=$(grep -E '^#[0-9]+.*(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 | sed -n 's/.*cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/cov \1, features \2, corpus \3/p')
  echo "$target: ${seconds}s, ${runs:-?} executions, $cov: $result"
done
exit $status
