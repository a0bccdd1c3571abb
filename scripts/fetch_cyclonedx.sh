#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs, once, CycloneDX's own JavaScript library and the JSON-schema
# validator it uses into the project cache, at the versions pinned in
# tests/release/cyclonedx/package-lock.json, and prints the folder that
# holds node_modules. A changed lock file installs into a folder of its own.
# Needs node and npm (Debian's nodejs and npm, scripts/setup.sh tests).
set -euo pipefail
. "$(dirname "$0")/cache.sh"
pins=$(cd "$(dirname "$0")/../tests/release/cyclonedx" && pwd)
lock=$(cat "$pins/package.json" "$pins/package-lock.json" | sha256sum | cut -c1-16)
dest=$KESTRUN_CACHE/cyclonedx/$lock
if [ ! -f "$dest/.installed" ]; then
  command -v npm >/dev/null || { echo "fetch_cyclonedx: no npm (scripts/setup.sh tests)" >&2; exit 1; }
  mkdir -p "$KESTRUN_CACHE/cyclonedx"
  exec 8>"$KESTRUN_CACHE/cyclonedx.lock"
  flock 8
  if [ ! -f "$dest/.installed" ]; then
    rm -rf "$dest"
    mkdir -p "$dest"
    cp "$pins/package.json" "$pins/package-lock.json" "$dest/"
    # No install scripts and no optional packages: the XML side would
    # compile a native module, and only the JSON validator is needed.
    install() {
      (cd "$dest" && npm ci --omit=optional --ignore-scripts --no-audit --no-fund \
        --cache "$KESTRUN_CACHE/cyclonedx/npm-cache")
    }
    kestrun_step "$KESTRUN_CACHE/cyclonedx.log" "cyclonedx: installing the pinned npm packages into $dest" install \
      || { rm -rf "$dest"; exit 1; }
    touch "$dest/.installed"
  fi
fi
echo "$dest"
