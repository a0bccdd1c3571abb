#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Removes what the scripts keep outside the source tree: the cache folder
# (scripts/cache.sh names it) with the Debian 13 Wine root of the x64 and
# x86 DLLs, the arm64 root and qemu-aarch64 of the ARM64 DLL, the i386 root,
# qemu-i386 and prefix of machines that start no 32-bit program, and
# set-up's logs. With --all, also the build trees, the Wine prefix and dist/ in this
# source tree. Nothing is installed on the machine, or registered with it,
# that would need removing.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/cache.sh"

# A run in progress holds these locks; removing a root under it would break it.
locks=("$KESTRUN_WINE_ROOT.lock" "$KESTRUN_ARM64_ROOT.run.lock" "$KESTRUN_ARM64_ROOT.lock" "$KESTRUN_CACHE/qemu.lock"
       "$KESTRUN_X86_ROOT.lock" "$KESTRUN_X86_PREFIX.lock")
[ "${1:-}" != --all ] || locks+=("$here/out/wineprefix.lock")
for lock in "${locks[@]}"; do
  [ -e "$lock" ] || continue
  if ! flock -n "$lock" true; then
    echo "clean.sh: $lock is held by a run in progress; try again when it ends" >&2
    exit 1
  fi
done
echo "clean.sh: removing $KESTRUN_CACHE"
rm -rf "$KESTRUN_CACHE"
if [ "${1:-}" = --all ]; then
  echo "clean.sh: removing $here/out and $here/dist"
  rm -rf "$here/out" "$here/dist"
fi
