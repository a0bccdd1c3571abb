#!/usr/bin/env bash
# Runs an ARM64 Windows program under the Debian 13 arm64 Wine that
# scripts/arm64_root.sh set up, through qemu-user.
#
#   arm64_wine.sh DIR PROGRAM [ARGS...]
#
# DIR appears inside the root as the current directory; PROGRAM and any
# file arguments are given relative to it (Windows separators for
# arguments). Everything is mounted in a private mount namespace, so it all
# goes away when the run ends, however it ends. Runs take turns (one
# wineserver per run). Exit code is the program's own.
set -euo pipefail

ROOT=${KESTRUN_ARM64_ROOT:-/var/cache/kestrun/trixie-arm64}
dir=$(cd "$1" && pwd); shift
if [ ! -f "$ROOT/.kestrun-ready" ]; then
  echo "arm64_wine: no arm64 root at $ROOT; run scripts/setup.sh" >&2
  exit 2
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# qemu's default CPU sends wineboot into an endless spin.
export QEMU_CPU=${QEMU_CPU:-cortex-a72}
# Wine's prefix lives in the root, made once by wineboot (about 15 s).
prefix=/opt/kestrun-wineprefix

exec 9>"$ROOT/.kestrun-run.lock"
flock 9
$SUDO unshare --mount --propagation private env -u DISPLAY -u WAYLAND_DISPLAY \
  ROOT="$ROOT" DIR="$dir" PREFIX="$prefix" bash -euo pipefail -c '
  if [ ! -f /proc/sys/fs/binfmt_misc/status ]; then
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  fi
  [ -f /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || update-binfmts --enable qemu-aarch64 >/dev/null
  mount -t proc proc "$ROOT/proc"
  mount --bind /dev "$ROOT/dev"
  mount -t tmpfs tmpfs "$ROOT/tmp"
  mkdir -p "$ROOT/mnt/kestrun"
  mount --bind "$DIR" "$ROOT/mnt/kestrun"
  run() { chroot "$ROOT" env HOME=/root XDG_RUNTIME_DIR=/tmp WINEPREFIX="$PREFIX" WINEDEBUG=-all \
            WINEDLLOVERRIDES="mscoree,mshtml=" sh -c "cd /mnt/kestrun && exec \"\$@\"" sh "$@"; }
  if [ ! -f "$ROOT$PREFIX/.kestrun-ready" ]; then
    run wineboot -i >/dev/null 2>&1 || true
    run wineserver -w
    touch "$ROOT$PREFIX/.kestrun-ready"
  fi
  status=0
  run wine "$@" || status=$?
  run wineserver -w || true
  exit $status
' bash "$@"
