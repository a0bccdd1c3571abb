#!/usr/bin/env bash
# Creates, once, a Debian 13 arm64 root with Wine in it, in which the ARM64
# DLL and its test programs run under qemu-user (scripts/arm64_wine.sh).
# Debian 12's own arm64 Wine cannot be used: its msvcrt takes a Linux
# va_list, so the printf family crashes. Idempotent: a finished root is
# marked and left alone; an unfinished one is removed and made again. What
# the build mounts lives in a private mount namespace and goes with it.
set -euo pipefail

ROOT=${KESTRUN_ARM64_ROOT:-/var/cache/kestrun/trixie-arm64}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

if [ -f "$ROOT/.kestrun-ready" ]; then
  echo "arm64 root: present at $ROOT"
  exit 0
fi

# The machine's own Debian mirror, so the root comes from where the rest does.
mirror=$(grep -hoE '^(URIs:|deb) *(\[[^]]*\] *)?https?://[^ ]*/debian/?( |$)' \
           /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
         | grep -oE 'https?://[^ ]*' | head -n1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

echo "arm64 root: debootstrap trixie arm64 from $mirror into $ROOT, then wine (several minutes)"
$SUDO rm -rf "$ROOT"
$SUDO mkdir -p "$(dirname "$ROOT")"
$SUDO unshare --mount --propagation private env ROOT="$ROOT" MIRROR="$mirror" \
  bash -euo pipefail -c '
  # qemu-aarch64 runs the root'\''s programs; its registration is the kernel'\''s.
  [ -f /proc/sys/fs/binfmt_misc/status ] || mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  [ -f /proc/sys/fs/binfmt_misc/qemu-aarch64 ] || update-binfmts --enable qemu-aarch64
  debootstrap --arch=arm64 --variant=minbase trixie "$ROOT" "$MIRROR" >/dev/null
  cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
  mount -t proc proc "$ROOT/proc"
  mount --bind /dev "$ROOT/dev"
  chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends wine wine64 >/dev/null
  chroot "$ROOT" apt-get clean
'
$SUDO touch "$ROOT/.kestrun-ready"
echo "arm64 root: ready"
