#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's private prefix.
# The prefix is created once (wineboot -i, about 20 s) under a lock, so
# parallel test runs share it safely. Exit code is the program's own.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${KESTRUN_WINEPREFIX:-$here/out/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.kestrun-ready" ]; then
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w
    touch "$WINEPREFIX/.kestrun-ready"
  fi
) 9>"$WINEPREFIX.lock"

if [ "${1:-}" = "--init-only" ]; then exit 0; fi
status=0
wine "$@" || status=$?
exit $status
