#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Sizes of the three DLLs in dist/ (built by the host tree's cross builds), and
# whether each stays within 128 KiB.
set -euo pipefail
cd "$(dirname "$0")/../.."
limit=$((128 * 1024))
status=0
for dll in dist/Kestrun-win32x86_64.dll dist/Kestrun-win32x86.dll dist/Kestrun-win32aarch64.dll; do
  if [ ! -f "$dll" ]; then
    echo "$dll: missing (build the host tree with the Windows builds first)"
    status=1
    continue
  fi
  size=$(stat -c %s "$dll")
  verdict=ok
  [ "$size" -le "$limit" ] || { verdict="OVER 128 KiB"; status=1; }
  awk -v d="$dll" -v s="$size" -v v="$verdict" 'BEGIN { printf "%s: %d bytes (%.1f KiB) %s\n", d, s, s / 1024, v }'
done
exit $status
