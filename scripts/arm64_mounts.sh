# Sourced: mounts the ARM64 root's tests need, each undone by
# arm64_unmount_all (called from an EXIT trap) only if this shell made it.
# Needs ROOT and SUDO set.

KESTRUN_ARM64_MOUNTED=()

arm64_binfmt_on() {
  if [ ! -f /proc/sys/fs/binfmt_misc/status ]; then
    $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
    KESTRUN_ARM64_MOUNTED+=(/proc/sys/fs/binfmt_misc)
  fi
  # Registered entries vanish with the mount; binfmt-support brings them back.
  if [ ! -f /proc/sys/fs/binfmt_misc/qemu-aarch64 ]; then
    $SUDO update-binfmts --enable qemu-aarch64 >/dev/null
  fi
}

arm64_mount() { # arm64_mount SOURCE TARGET [mount options...]
  local src=$1 dst=$2; shift 2
  $SUDO mkdir -p "$dst"
  $SUDO mount "$@" "$src" "$dst"
  KESTRUN_ARM64_MOUNTED+=("$dst")
}

arm64_mount_system() {
  arm64_mount proc "$ROOT/proc" -t proc
  arm64_mount /dev "$ROOT/dev" --bind
  arm64_mount tmpfs "$ROOT/dev/shm" -t tmpfs
}

arm64_unmount_all() {
  local i
  for ((i = ${#KESTRUN_ARM64_MOUNTED[@]} - 1; i >= 0; i--)); do
    $SUDO umount -l "${KESTRUN_ARM64_MOUNTED[$i]}" 2>/dev/null || true
  done
  KESTRUN_ARM64_MOUNTED=()
}
