#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Fetches, once, Debian 13's static qemu-aarch64 and qemu-i386 into the
# project cache, for the ARM64 DLL's runs (scripts/arm64_wine.sh) and the
# x86 DLL's where the machine starts no 32-bit program (scripts/wine.sh).
# The machine's apt sources,
# lists and packages are left alone: apt works on private copies under the
# cache.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

dest=$KESTRUN_QEMU_DIR
emulators=(qemu-aarch64 qemu-i386)
fetched() { [ -x "$dest/bin/qemu-aarch64" ] && [ -x "$dest/bin/qemu-i386" ]; }
fetched && exit 0
mkdir -p "$KESTRUN_CACHE"
exec 8>"$KESTRUN_CACHE/qemu.lock"
flock 8
fetched && exit 0

mirror=$(kestrun_mirror)
work=$KESTRUN_CACHE/qemu-download
rm -rf "$work"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$dest/bin"
arch=$(dpkg --print-architecture)
echo "deb [arch=$arch signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" \
  >"$work/sources.list"
apt_opts=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
          -o "APT::Architectures=$arch" -o APT::Sandbox::User=root)
# Run as a step, where the shell does not stop at a failing command.
fetch() {
  apt-get "${apt_opts[@]}" update &&
    (cd "$work" && apt-get "${apt_opts[@]}" download qemu-user) &&
    mkdir -p "$work/x" || return
  # Each moved in whole, for a run may be starting with the one already there.
  dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb | tar -x -C "$work/x" "${emulators[@]/#/./usr/bin/}" &&
    mv "${emulators[@]/#/$work/x/usr/bin/}" "$dest/bin/"
}
kestrun_step "$KESTRUN_CACHE/qemu.log" "qemu: fetching Debian 13's qemu-user (71 MB) into $dest" fetch
rm -rf "$work"
