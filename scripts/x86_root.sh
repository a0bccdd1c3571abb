#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes, once, a Debian 13 i386 root with the 32-bit Wine 10 in it, for
# machines that start no 32-bit program (scripts/x86.sh): there the x86 DLL
# and its programs run in it under qemu-i386 (scripts/wine.sh). The packages
# are only unpacked, no maintainer script runs; libwine's zlib step is done
# here. A finished root is marked with its Wine version and left alone; an
# unfinished one is made again.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

ROOT=$KESTRUN_X86_ROOT
kestrun_once "$ROOT"

make_root() {
  kestrun_unpack "$ROOT" i386 wine,wine32,libwine,libz-mingw-w64,dash,coreutils \
    --extract-hook='APT_CONFIG=$MMDEBSTRAP_APT_CONFIG apt-cache policy libwine:i386 |
      sed -n "s/^ *Candidate: //p" >"$1/.kestrun-wine-version"' || return
  # Without zlib1.dll as a builtin DLL wineboot dies in user32.
  kestrun_wine_builtin "$ROOT/usr/i686-w64-mingw32/lib/zlib1.dll" \
    "$ROOT/usr/lib/i386-linux-gnu/wine/i386-windows/zlib1.dll" || return
  # The name the scripts start programs with, as in the 64-bit root.
  ln -sf wine "$ROOT/usr/lib/wine/wine64" && mkdir -p "$ROOT/tmp"
}
kestrun_step "$ROOT.log" "x86 root: unpacking Debian 13's 32-bit Wine 10 into $ROOT" make_root
mv "$ROOT/.kestrun-wine-version" "$ROOT/.kestrun-ready"
