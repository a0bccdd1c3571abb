#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes, once, a Debian 13 arm64 root with Wine in it, in which the ARM64 DLL
# and its test programs run under qemu (scripts/arm64_wine.sh). Debian 12's
# own arm64 Wine cannot be used: its msvcrt takes a Linux va_list, so the
# printf family crashes. The packages are only unpacked: no maintainer script
# runs, so nothing runs under emulation and it takes seconds, not minutes.
# A finished root is marked and left alone; an unfinished one is made again.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

ROOT=$KESTRUN_ARM64_ROOT
kestrun_once "$ROOT"

make_root() {
  kestrun_unpack "$ROOT" arm64 wine,wine64,dash,coreutils || return
  # Mount points for the runs; the "wine" alternative is a maintainer
  # script's work, so runs call /usr/lib/wine/wine64 itself.
  mkdir -p "$ROOT/proc" "$ROOT/dev" "$ROOT/tmp" "$ROOT/mnt/kestrun" "$ROOT/opt"
}
kestrun_step "$ROOT.log" "arm64 root: unpacking Debian 13 arm64 Wine into $ROOT" make_root
touch "$ROOT/.kestrun-ready"
