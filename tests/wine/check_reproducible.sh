#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the DLL a second time from the same sources in a fresh directory
# and compares it byte for byte with the one already built: no timestamp,
# build path or other accident of the build may end up in the file.
#
#   check_reproducible.sh SOURCE_DIR TOOLCHAIN_FILE JDK_INCLUDE BUILD_TYPE BUILT_DLL
set -euo pipefail

source_dir=$1 toolchain=$2 jdk_include=$3 build_type=$4 built=$5
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kestrun-repro.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

cmake -S "$source_dir" -B "$scratch/build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE="$build_type" \
  -DKESTRUN_JDK_INCLUDE="$jdk_include" -DKESTRUN_DIST_DIR="$scratch/dist" >"$scratch/configure.log" 2>&1 ||
  { cat "$scratch/configure.log"; exit 1; }
cmake --build "$scratch/build" --target kestrun_dll -j2 >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log"; exit 1; }

again=$scratch/build/build/$(basename "$built")
if cmp "$built" "$again"; then
  echo "PASS $(basename "$built"): $(stat -c %s "$built") bytes, identical when built again in $scratch/build"
  echo "1 passed, 0 failed"
else
  echo "FAIL $(basename "$built"): differs when built again"
  echo "0 passed, 1 failed"
  exit 1
fi
