#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a command where the kernel hands aarch64 or i386 programs to the
# project's qemu (scripts/fetch_qemu.sh). The registration lives in a
# binfmt_misc private to a new user namespace (Linux 6.7 and later give each
# its own), so nothing is registered on the host and no root is needed.
#
#   with_qemu.sh [--pid] aarch64|i386 COMMAND [ARGS...]
#   with_qemu.sh --check [--pid]     says why emulation cannot be set up here
#
# COMMAND runs as root of that namespace, in a new mount namespace whose
# mounts go with it; --pid adds a pid namespace, which mounting a proc needs,
# and whose processes all end with COMMAND.
# Mounts copied from the host become slaves there, so nothing propagates back,
# and / need not be a mount point (as it is not in a plain chroot).
set -euo pipefail
. "$(dirname "$0")/cache.sh"

ns=(unshare --user --map-root-user --mount --propagation unchanged)
check=0 pid=0
[ "${1:-}" = --check ] && { check=1; shift; }
[ "${1:-}" = --pid ] && { ns+=(--pid --fork --kill-child); pid=1; shift; }

if [ "$check" = 1 ]; then
  # Each capability on its own, so that the answer names the missing one.
  if ! "${ns[@]}" true 2>/dev/null; then
    echo "this machine refuses new user and mount namespaces (unshare -U -r -m fails, as in a chroot or a container that forbids them)"
    exit 1
  fi
  if ! "${ns[@]}" mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null; then
    echo "this kernel ($(uname -r)) gives a user namespace no binfmt_misc of its own (Linux 6.7 or later does)"
    exit 1
  fi
  if [ "$pid" = 1 ] && ! "${ns[@]}" mount -t proc proc /proc 2>/dev/null; then
    echo "this machine allows no proc mount in a new pid namespace"
    exit 1
  fi
  exit 0
fi

arch=$1; shift
# The ELF header's class, data, version, type and machine; the mask lets
# the OS/ABI byte and executables and shared objects alike through.
mask='\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
case $arch in
  aarch64) magic='\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00' ;;
  i386) magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' ;;
  *) echo "with_qemu.sh: unknown architecture $arch" >&2; exit 2 ;;
esac
bash "$(dirname "$0")/fetch_qemu.sh"
qemu=$KESTRUN_QEMU_DIR/bin/qemu-$arch

# F: the kernel opens qemu now, so it also serves programs inside a chroot.
exec "${ns[@]}" env REG=":kestrun-$arch:M::$magic:$mask:$qemu:F" sh -c '
  mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
  printf "%s\n" "$REG" >/proc/sys/fs/binfmt_misc/register &&
  unset REG && exec "$@"' sh "$@"
