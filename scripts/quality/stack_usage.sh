#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Peak stack per exported call and per public drive-module function, for the
# x86 Windows builds (the ARM64 one follows at the end): the DLL is cross-built as in the real build (Release,
# the same flags) plus -fstack-usage -fcallgraph-info=su, into
# out/quality-stack-win64 and out/quality-stack-win32 (its DLL copy goes there
# too, not to dist/), then scripts/quality/stack_usage.py walks the call graph.
set -euo pipefail
cd "$(dirname "$0")/../.."

exports=(
  Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getLocalEthernetProperties
  Java_net_orvek_vesk_1orla_networkinfo_Vandrel_getCommonAppdataDir
  Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readVolumeInfo
  Java_net_orvek_vesk_1orla_networkinfo_Vandrel_readLetterHddInfoAndGeometryWithZeroRights
  DllMain
)
module=(
  readLetterHddInfoAndGeometryWithZeroRights readDriveHddInfoAndGeometryWithZeroRights
  readVolumeInfo readLetterHddInfoWithSMART readDriveHddInfoWithSMART
  readDriveHddInfoWithAdminRights
)

status=0
for bits in 64 32; do
  dir=out/quality-stack-win$bits
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-mingw$bits.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS="-fstack-usage -fcallgraph-info=su" \
    -DKESTRUN_DIST_DIR="$PWD/$dir/dist" >/dev/null
  cmake --build "$dir" --target kestrun_dll -j2 >/dev/null
  echo "== win$bits: exported calls"
  python3 scripts/quality/stack_usage.py "$dir" "${exports[@]}" || status=1
  echo "== win$bits: drive module functions"
  python3 scripts/quality/stack_usage.py "$dir" "${module[@]}" || status=1
done

# ARM64: clang writes no call graph, so stack_usage_arm64.py reads frames and
# calls from the object files' code instead.
dir=out/quality-stack-winarm64
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-clang-arm64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKESTRUN_DIST_DIR="$PWD/$dir/dist" >/dev/null
cmake --build "$dir" --target kestrun_dll -j2 >/dev/null
echo "== winarm64: exported calls"
python3 scripts/quality/stack_usage_arm64.py "$dir/build" "${exports[@]}" || status=1
echo "== winarm64: drive module functions"
python3 scripts/quality/stack_usage_arm64.py "$dir/build" "${module[@]}" || status=1
exit $status
