#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs an ARM64 Windows program under the Debian 13 arm64 Wine of
# scripts/arm64_root.sh, through qemu (scripts/with_qemu.sh).
#
#   arm64_wine.sh DIR PROGRAM [ARGS...]
#   arm64_wine.sh DIR --script FILE   the sh script FILE, in which wine64
#                                     starts each program: one session
#
# DIR appears inside the root as the current directory; PROGRAM, FILE and
# any file arguments are given relative to it (Windows separators for
# arguments). Everything is mounted in private namespaces, so it all goes
# away when the run ends, however it ends. Runs take turns (one wineserver
# per run). Exit code is the program's own. The root and qemu are made on
# first use. The run's whole standard error is kept in KESTRUN_ARM64_LOG
# (default: arm64-wine-last-run.log in the cache).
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

# Wine's own processes (winedevice.exe above all) sometimes die as the
# session closes after the program ended: scripts/after_end.awk keeps what
# they print in the run's log, off the screen.
log=$(realpath -m "${KESTRUN_ARM64_LOG:-$KESTRUN_CACHE/arm64-wine-last-run.log}")

exec 9>"$ROOT.run.lock"
flock 9
bash "$here/with_qemu.sh" --pid aarch64 env -u DISPLAY -u WAYLAND_DISPLAY \
  ROOT="$ROOT" DIR="$dir" PREFIX="$prefix" LOG="$log" FILTER="$here/after_end.awk" MARK="kestrun-arm64-wine-ended-$$-$RANDOM" \
  bash -euo pipefail -c '
  mount -t proc proc "$ROOT/proc"
  mount --rbind /dev "$ROOT/dev"
  mount -t tmpfs tmpfs "$ROOT/tmp"
  mount --bind "$DIR" "$ROOT/mnt/kestrun"
  run() { chroot "$ROOT" env PATH=/usr/lib/wine:/usr/bin:/bin HOME=/root XDG_RUNTIME_DIR=/tmp WINEPREFIX="$PREFIX" WINEDEBUG=-all \
            WINEDLLOVERRIDES="mscoree,mshtml=" sh -c "cd /mnt/kestrun && exec \"\$@\"" sh "$@"; }
  # A new prefix is made, and the Event Log turned off, in one session: a
  # session costs seconds under qemu, and the registry is saved only once
  # wineserver -w has seen it end.
  making=0 disabled=0
  if [ ! -f "$ROOT$PREFIX/.kestrun-ready" ]; then
    making=1 start=$(date +%s)
    printf "arm64 Wine: making its prefix ... " >&2
    rm -rf "$ROOT$PREFIX"
    run /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
  fi
  # The Event Log service (svchost.exe -k LocalServiceNetworkRestricted)
  # starts with every session and was one of the processes that die as it
  # closes (see above); nothing here logs events, so it stays off.
  if [ ! -f "$ROOT$PREFIX/.kestrun-no-eventlog" ]; then
    run /usr/lib/wine/wine64 reg add "HKLM\\System\\CurrentControlSet\\Services\\EventLog" \
      /v Start /t REG_DWORD /d 4 /f >/dev/null 2>&1 && disabled=1
    run /usr/lib/wine/wineserver -w
  elif [ "$making" = 1 ]; then
    run /usr/lib/wine/wineserver -w
  fi
  if [ "$disabled" = 1 ]; then touch "$ROOT$PREFIX/.kestrun-no-eventlog"; fi
  if [ "$making" = 1 ]; then
    touch "$ROOT$PREFIX/.kestrun-ready"
    echo "done in $(( $(date +%s) - start )) s" >&2
  fi
  # Wine'"'"'s own processes share the program'"'"'s standard error: see the
  # filter.
  : >"$LOG"
  exec 8> >(awk -v mark="$MARK" -v logfile="$LOG" -f "$FILTER")
  filter=$!
  status=0
  if [ "${1-}" = --script ]; then
    # As in wine.sh: a program of Wine'"'"'s own starts the session, so that
    # its services keep this standard error, not a collected program'"'"'s.
    run sh -c "wine64 cmd.exe /c exit 0 >/dev/null && exec sh \"\$1\"" sh "$2" 2>&8 || status=$?
  else
    run /usr/lib/wine/wine64 "$@" 2>&8 || status=$?
  fi
  printf "%s\n" "$MARK" >&8
  run /usr/lib/wine/wineserver -w 2>&8 || true
  exec 8>&-
  wait "$filter" || true
  exit $status
' bash "$@"
