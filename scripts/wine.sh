#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix.
# The prefix is created once (wineboot -i, about 20 s) under a lock, so
# parallel test runs share it safely. Exit code is the program's own, or 77
# (the tests' "skipped") for a 32-bit program on a kernel that runs no
# 32-bit programs.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KESTRUN_WINEPREFIX:-$here/out/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

# Debian keeps the 64-bit loader out of PATH. The plain launcher is a 32-bit
# program, which some kernels cannot start, so 64-bit work goes straight here.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.kestrun-ready" ]; then
    "$wine64" wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.kestrun-ready"
  fi
) 9>"$WINEPREFIX.lock"

if [ "${1:-}" = "--init-only" ]; then exit 0; fi
pe_machine() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 0
  [ -n "$at" ] && od -An -tx2 -j$((at + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}
runner=wine
if [ -f "${1:-}" ]; then
  case $(pe_machine "$1") in
    8664) runner=$wine64 ;;
    014c)
      # Some kernels are booted with their 32-bit emulation off: every i386
      # program, the 32-bit Wine among them, fails with "Exec format error".
      if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
        echo "wine.sh: skipped: this kernel runs no 32-bit programs, so 32-bit Wine cannot start" >&2
        exit 77
      fi ;;
  esac
fi
status=0
"$runner" "$@" || status=$?
exit $status
