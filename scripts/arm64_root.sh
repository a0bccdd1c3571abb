#!/usr/bin/env bash
# Creates, once, a Debian 13 arm64 root with Wine in it, in which the ARM64
# DLL and its test programs run under qemu-user. Debian 12's own arm64 Wine
# cannot be used: its msvcrt takes a Linux va_list, so the printf family
# crashes. Idempotent: a finished root is marked and left alone; an
# unfinished one is removed and made again.
set -euo pipefail

ROOT=${KESTRUN_ARM64_ROOT:-/var/cache/kestrun/trixie-arm64}
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=arm64_mounts.sh
. "$here/arm64_mounts.sh"

if [ -f "$ROOT/.kestrun-ready" ]; then
  echo "arm64 root: present at $ROOT"
  exit 0
fi

# The machine's own Debian mirror, so the root comes from where the rest does.
mirror=$(grep -hoE '^(URIs:|deb) *(\[[^]]*\] *)?https?://[^ ]*/debian/?( |$)' \
           /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
         | grep -oE 'https?://[^ ]*' | head -n1 || true)
mirror=${mirror:-http://deb.debian.org/debian}

arm64_binfmt_on
trap arm64_unmount_all EXIT

echo "arm64 root: debootstrap trixie arm64 from $mirror into $ROOT"
$SUDO rm -rf "$ROOT"
$SUDO mkdir -p "$(dirname "$ROOT")"
$SUDO debootstrap --arch=arm64 --variant=minbase trixie "$ROOT" "$mirror" >/dev/null

$SUDO cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
arm64_mount_system
echo "arm64 root: installing wine"
$SUDO chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO chroot "$ROOT" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends wine wine64 >/dev/null
$SUDO chroot "$ROOT" apt-get clean
$SUDO touch "$ROOT/.kestrun-ready"
echo "arm64 root: ready"
