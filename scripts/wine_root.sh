#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes, once, a Debian 13 amd64 root with Wine 10 in it, in which the x64
# DLL and its programs run (scripts/wine.sh), and the x86 ones where the CPU
# runs 32-bit code (scripts/x86.sh). Its Wine runs 32-bit Windows programs
# inside its 64-bit process (WoW64), so the root holds no i386 Linux code at
# all: of the 32-bit half of Wine only the i386-windows PE DLLs are taken,
# and nothing asks the kernel to start a 32-bit program. The packages are
# only unpacked, no maintainer script runs; the two steps of libwine's that
# Wine needs are done here. A finished root is marked with its Wine version
# and left alone; an unfinished one is made again.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

ROOT=$KESTRUN_WINE_ROOT
kestrun_once "$ROOT"

wine_dir=usr/lib/x86_64-linux-gnu/wine
# Run as a step, where the shell does not stop at a failing command: each
# line says so itself.
make_root() {
  local mirror debs=$ROOT.debs
  mirror=$(kestrun_mirror) || return
  rm -rf "$ROOT" "$debs" && mkdir -p "$debs/x" || return
  # i386 is known to this root's apt only so that the same build's
  # libwine:i386 can be fetched from the same index; none is unpacked.
  DEBS=$debs mmdebstrap --variant=extract --architectures=amd64,i386 \
    --include=wine,wine64,libwine,libz-mingw-w64,dash,coreutils \
    --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr \
    --extract-hook='cd "$DEBS" && export APT_CONFIG=$MMDEBSTRAP_APT_CONFIG &&
      v=$(apt-cache policy libwine:amd64 | sed -n "s/^ *Candidate: //p") &&
      apt-get download "libwine:i386=$v" && echo "$v" >version' \
    trixie "$ROOT" "$mirror" || return
  dpkg-deb --fsys-tarfile "$debs"/libwine_*_i386.deb \
    | tar -x -C "$debs/x" ./usr/lib/i386-linux-gnu/wine/i386-windows || return
  cp -a "$debs/x/usr/lib/i386-linux-gnu/wine/i386-windows/." "$ROOT/$wine_dir/i386-windows/" || return
  # libwine's own set-up: zlib as a builtin DLL for both architectures ...
  kestrun_wine_builtin "$ROOT/usr/x86_64-w64-mingw32/lib/zlib1.dll" "$ROOT/$wine_dir/x86_64-windows/zlib1.dll" &&
    kestrun_wine_builtin "$ROOT/usr/i686-w64-mingw32/lib/zlib1.dll" "$ROOT/$wine_dir/i386-windows/zlib1.dll" || return
  # ... and the loader under the name Wine starts 32-bit programs with, so
  # that they stay in the first process.
  ln -sf wine64 "$ROOT/usr/lib/wine/wine" || return
  cp "$debs/version" "$ROOT/.kestrun-wine-version" && rm -rf "$debs"
}
kestrun_step "$ROOT.log" "Wine root: unpacking Debian 13's Wine 10 into $ROOT" make_root
mv "$ROOT/.kestrun-wine-version" "$ROOT/.kestrun-ready"
