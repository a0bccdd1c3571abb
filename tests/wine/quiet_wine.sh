#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command under scripts/wine.sh, leaving out the line Wine 8 prints
# on every volume query of its Z: drive (the host's root, whose label and
# serial it may not read). The stress and soak runs query Z: thousands of
# times on purpose, for its serial differs from C:'s; the line is Wine's,
# not the library's, and would swamp the log. How many were left out is
# said at the end. Exit code is the command's own.
set -uo pipefail
"$@" 2>&1 | awk '
  /^wine: Read access denied for device / { dropped++; next }
  { print; fflush() }
  END { if (dropped) print dropped " lines of Wine'"'"'s about the Z: drive'"'"'s label left out" }'
exit "${PIPESTATUS[0]}"
