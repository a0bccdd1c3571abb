#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a Windows program under Wine in the project's private prefix.
#
#   wine.sh PROGRAM [ARGS...]
#   wine.sh --how PROGRAM        says whether PROGRAM would run through qemu
#
# 32-bit programs run natively where the kernel starts 32-bit programs, and
# otherwise through Debian 13's qemu-i386 (scripts/with_qemu.sh); set
# KESTRUN_WINE32=qemu to take that path anyway. The prefix is created once
# (wineboot -i, 20 to 50 s) under a lock, so parallel test runs share it
# safely; where 32-bit programs need qemu it is created through qemu too, or
# it would have no 32-bit half. Exit code is the program's own, or 77 (the
# tests' "skipped") for a 32-bit program that cannot be started here, with
# the reason on stderr.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=${KESTRUN_WINEPREFIX:-$here/../out/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Debian keeps the 64-bit loader out of PATH. The plain launcher is a 32-bit
# program, which some kernels cannot start, so 64-bit work goes straight here.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

# How 32-bit programs start here: "native", "qemu", or why they cannot.
# Some kernels are booted with their 32-bit emulation off, and then every
# i386 program, the 32-bit Wine among them, fails with "Exec format error".
i386_path() {
  if [ ! -x /usr/lib/wine/wine ]; then
    echo "32-bit Wine is not installed (scripts/setup.sh x86 installs it)"
  elif [ "${KESTRUN_WINE32:-}" != qemu ] && /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    echo native
  elif why=$(bash "$here/with_qemu.sh" --check); then
    echo qemu
  else
    echo "this kernel runs no 32-bit programs, and qemu cannot stand in: $why"
  fi
}
i386=$(i386_path)
pe_machine() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$at" ] && od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}
# --how PROGRAM: "qemu" when PROGRAM would run emulated, else "native"; for
# tests whose expectations differ under emulation.
if [ "${1:-}" = --how ]; then
  if [ "$(pe_machine "$2")" = 014c ] && [ "$i386" = qemu ]; then echo qemu; else echo native; fi
  exit 0
fi
# Fetched here, so that its progress line is not lost in wineboot's silence.
[ "$i386" != qemu ] || bash "$here/fetch_qemu.sh"
in_i386() {
  if [ "$i386" = qemu ]; then bash "$here/with_qemu.sh" i386 "$@"; else "$@"; fi
}

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  # The marker says whether 32-bit programs can run in the prefix.
  ready=$(cat "$WINEPREFIX/.kestrun-ready" 2>/dev/null || echo none)
  [ -n "$ready" ] || ready=64  # an older, unlabelled marker
  case $ready:$i386 in
    wow64:* | 64:*" "*) ;;
    none:* | 64:*)
      start=$(date +%s)
      if [ "$ready" = none ]; then
        printf 'Wine: making the prefix %s ... ' "$WINEPREFIX" >&2
      else
        # "wineboot -u" does not add the missing half; only a new prefix has it.
        printf 'Wine: making the prefix %s again, now with its 32-bit half ... ' "$WINEPREFIX" >&2
        in_i386 wineserver -k 2>/dev/null || true
        rm -rf "$WINEPREFIX"
      fi
      in_i386 "$wine64" wineboot -i >/dev/null 2>&1 || true
      in_i386 wineserver -w
      case $i386 in *" "*) echo 64 ;; *) echo wow64 ;; esac >"$WINEPREFIX/.kestrun-ready"
      echo "done in $(( $(date +%s) - start )) s" >&2 ;;
  esac
) 9>"$WINEPREFIX.lock"

if [ ! -f "${1:-}" ] || [ "$(pe_machine "$1")" != 014c ]; then
  exec "$wine64" "$@"
fi
case $i386 in
  native) exec wine "$@" ;;
  qemu) exec bash "$here/with_qemu.sh" i386 wine "$@" ;;
esac
echo "wine.sh: skipped: $i386" >&2
exit 77
