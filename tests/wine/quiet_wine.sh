#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command under scripts/wine.sh, leaving out the line Wine 8 prints
# on every volume query of its Z: drive (the host's root, whose label and
# serial it may not read). The stress and soak runs query Z: thousands of
# times on purpose, for its serial differs from C:'s; the line is Wine's,
# not the library's, and would swamp the log. How many were left out is
# said at the end. Exit code is the command's own.
#   quiet_wine.sh [--x86-emulated N] COMMAND [ARGS...]
# With --x86-emulated, a run on the emulated 32-bit path (scripts/x86.sh)
# gives the loader's --stress or --soak N, fewer than its default, for each
# call takes many times as long there; the first line says so.
set -uo pipefail
if [ "${1:-}" = --x86-emulated ]; then
  n=$2
  shift 2
  if [ "$(bash "$(dirname "$0")/../../scripts/x86.sh" 2>/dev/null)" = emulated ]; then
    args=()
    for a in "$@"; do
      args+=("$a")
      case $a in --stress | --soak)
        args+=("$n")
        echo "emulated 32-bit path: $a $n, fewer rounds than its default" ;;
      esac
    done
    set -- "${args[@]}"
  fi
fi
"$@" 2>&1 | awk '
  /^wine: Read access denied for device / { dropped++; next }
  { print; fflush() }
  END { if (dropped) print dropped " lines of Wine'"'"'s about the Z: drive'"'"'s label left out" }'
exit "${PIPESTATUS[0]}"
