#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs an ARM64 Windows program under the Debian 13 arm64 Wine of
# scripts/arm64_root.sh, through qemu (scripts/with_qemu.sh).
#
#   arm64_wine.sh DIR PROGRAM [ARGS...]
#
# DIR appears inside the root as the current directory; PROGRAM and any
# file arguments are given relative to it (Windows separators for
# arguments). Everything is mounted in private namespaces, so it all goes
# away when the run ends, however it ends. Runs take turns (one wineserver
# per run). Exit code is the program's own. The root and qemu are made on
# first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"

ROOT=$KESTRUN_ARM64_ROOT
dir=$(cd "$1" && pwd); shift
if ! why=$(bash "$here/with_qemu.sh" --check --pid); then
  echo "arm64_wine: cannot run ARM64 programs: $why" >&2
  exit 2
fi
bash "$here/arm64_root.sh"
bash "$here/fetch_qemu.sh"

# qemu's default CPU sends wineboot into an endless spin.
export QEMU_CPU=${QEMU_CPU:-cortex-a72}
# Wine's prefix lives in the root, made once by wineboot (about 15 s).
prefix=/opt/kestrun-wineprefix

exec 9>"$ROOT.run.lock"
flock 9
bash "$here/with_qemu.sh" --pid aarch64 env -u DISPLAY -u WAYLAND_DISPLAY \
  ROOT="$ROOT" DIR="$dir" PREFIX="$prefix" bash -euo pipefail -c '
  mount -t proc proc "$ROOT/proc"
  mount --rbind /dev "$ROOT/dev"
  mount -t tmpfs tmpfs "$ROOT/tmp"
  mount --bind "$DIR" "$ROOT/mnt/kestrun"
  run() { chroot "$ROOT" env HOME=/root XDG_RUNTIME_DIR=/tmp WINEPREFIX="$PREFIX" WINEDEBUG=-all \
            WINEDLLOVERRIDES="mscoree,mshtml=" sh -c "cd /mnt/kestrun && exec \"\$@\"" sh "$@"; }
  if [ ! -f "$ROOT$PREFIX/.kestrun-ready" ]; then
    start=$(date +%s)
    printf "arm64 Wine: making its prefix ... " >&2
    rm -rf "$ROOT$PREFIX"
    run /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
    run /usr/lib/wine/wineserver -w
    touch "$ROOT$PREFIX/.kestrun-ready"
    echo "done in $(( $(date +%s) - start )) s" >&2
  fi
  status=0
  run /usr/lib/wine/wine64 "$@" || status=$?
  run /usr/lib/wine/wineserver -w || true
  exit $status
' bash "$@"
