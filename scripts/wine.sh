#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a 64- or 32-bit Windows program under the Debian 13 Wine 10 of
# scripts/wine_root.sh, in the project's private prefix.
#
#   wine.sh [--x86] PROGRAM [ARGS...]
#   wine.sh [--x86] --script FILE   the sh script FILE, in which wine64 starts
#                                   each program: one Wine session for them all
#
# 32-bit programs run the way scripts/x86.sh decides for this machine:
# where the CPU runs 32-bit code, inside Wine's 64-bit process (WoW64), and
# no 32-bit Linux program starts; where it does not, in the 32-bit Wine of
# scripts/x86_root.sh under qemu-i386, with a prefix of its own in the
# cache. There, what Wine's own processes print after the program has ended
# goes only to the run's log ($KESTRUN_X86_LOG, by default
# x86-wine-last-run.log in the cache). A run is 32-bit if PROGRAM, or a
# program FILE names, is a 32-bit PE file, or with --x86 (for Wine's own
# commands). The machine needs no Wine of its own.
#
# Each run enters private user, mount and pid namespaces and sees a view
# made of the root's /usr and /etc plus, at their own paths, this source
# tree, the current directory and the folder of every absolute path among
# the arguments; everything mounted goes with the run, however it ends, and
# the root itself is mounted read-only. Runs do not take turns: each has its
# own wineserver on the shared prefix, which is made once (wineboot -i,
# about 20 s) under a lock. Exit code is the program's own; or 77 (the
# tests' "skipped") where this machine allows no such namespaces, or can
# run 32-bit programs neither way, with the reason on stderr; or 2 where
# KESTRUN_X86 forces a path that cannot run here.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"
top=$(cd "$here/.." && pwd)

ns=(unshare --user --map-root-user --mount --pid --fork --kill-child --propagation unchanged)
if ! "${ns[@]}" sh -c 'mount -t proc proc /proc' 2>/dev/null; then
  echo "wine.sh: skipped: this machine refuses new user, mount and pid namespaces" \
       "(unshare -U -r -m -p fails, as in a plain chroot or a container that forbids them)" >&2
  exit 77
fi

# i386_pe FILE: whether FILE is a 32-bit x86 PE file (machine 0x14c).
i386_pe() {
  local at
  [ -f "$1" ] && [ "$(head -c 2 "$1")" = MZ ] || return
  at=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
  [ "$(od -An -t x1 -j $((at + 4)) -N 2 "$1" | tr -d ' ')" = 4c01 ]
}
x86=0
if [ "${1-}" = --x86 ]; then
  x86=1
  shift
elif [ "${1-}" = --script ]; then
  while read -r exe; do
    if i386_pe "$exe"; then x86=1; fi
  done < <(grep -oiE "[^ '\"]+\.exe" "${2-/dev/null}" || :)
elif i386_pe "${1-}"; then
  x86=1
fi
emulated=0
if [ "$x86" = 1 ]; then
  status=0
  path=$(bash "$here/x86.sh") || status=$?
  case $status in
    0) [ "$path" = wow64 ] || emulated=1 ;;
    77) echo "wine.sh: skipped: $path" >&2; exit 77 ;;
    *) echo "wine.sh: $path" >&2; exit "$status" ;;
  esac
fi
if [ "$emulated" = 1 ]; then
  ROOT=$KESTRUN_X86_ROOT
  prefix=$KESTRUN_X86_PREFIX
  ns=(bash "$here/with_qemu.sh" --pid i386)
  export WINEARCH=win32
  bash "$here/x86_root.sh"
else
  ROOT=$KESTRUN_WINE_ROOT
  prefix=${KESTRUN_WINEPREFIX:-$top/out/wineprefix}
  export WINEARCH=win64
  bash "$here/wine_root.sh"
fi
mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")

# The folders the run must see at their own paths: the tree, the current
# directory, the prefix's, and those of absolute paths among the arguments.
shown=("$top" "$PWD" "$(dirname "$prefix")")
for a in "$@"; do
  case $a in /*) ;; *) continue ;; esac
  if [ -d "$a" ]; then shown+=("$a")
  elif [ -d "$(dirname "$a")" ]; then shown+=("$(dirname "$a")")
  fi
done
binds=()
while IFS= read -r d; do
  case $d in
    /) continue ;;
    # The root's own, and /tmp, whose wineserver socket each run keeps to itself.
    /usr | /usr/* | /etc | /etc/* | /bin | /bin/* | /sbin | /sbin/* | /lib | /lib/* | /lib64 | /lib64/* | \
    /proc | /proc/* | /dev | /dev/* | /tmp)
      echo "wine.sh: $d cannot be shown at its own path inside the Wine root" >&2; exit 2 ;;
  esac
  for b in "${binds[@]}"; do
    case $d/ in "$b"/*) continue 2 ;; esac
  done
  binds+=("$d")
done < <(printf "%s\n" "${shown[@]}" | LC_ALL=C sort -u)

# run END COMMAND...: COMMAND in the root's view, from the current
# directory, then END. The run's processes end with it: its wineserver only
# saves the registry when waited for (END "wineserver -w", 1.5 s more), which
# matters only while the prefix is made; a save cut short leaves the last
# one, for the server writes a new file and renames it.
run() {
  local end=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY ROOT="$ROOT" DIR="$PWD" END="$end" MARK="${mark-}" BINDS="$(printf '%s\n' "${binds[@]}")" \
    "${ns[@]}" bash -euo pipefail -c '
    # The view is a tmpfs mounted, in this namespace only, on the root'\''s
    # own /tmp, which is always there.
    v=$ROOT/tmp
    mount -t tmpfs -o mode=755 tmpfs "$v"
    for d in usr etc; do
      mkdir "$v/$d"
      mount --bind "$ROOT/$d" "$v/$d"
      mount -o remount,bind,ro "$v/$d"
    done
    for l in bin lib lib64 sbin; do ln -s "usr/$l" "$v/$l"; done
    mkdir -p "$v/proc" "$v/dev" "$v/tmp"
    chmod 1777 "$v/tmp"
    mount -t proc proc "$v/proc"
    mount --rbind /dev "$v/dev"
    while IFS= read -r d; do
      mkdir -p "$v$d"
      mount --rbind "$d" "$v$d"
    done <<<"$BINDS"
    exec chroot "$v" /usr/bin/env -i PATH=/usr/bin:/usr/lib/wine HOME=/tmp XDG_RUNTIME_DIR=/tmp USER=kestrun \
      ${LANG+LANG="$LANG"} ${LC_ALL+LC_ALL="$LC_ALL"} TERM=${TERM:-dumb} \
      WINEPREFIX="$WINEPREFIX" WINEARCH="$WINEARCH" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      /bin/sh -c "cd \"\$0\" || exit 2; status=0; \"\$@\" || status=\$?; ${MARK:+echo $MARK >&2;} $END || :; exit \$status" \
      "$DIR" "$@"
  ' bash "$@"
}
export WINEPREFIX=$prefix

# Runs hold the root and the prefix shared; making either holds it alone.
exec 8>"$ROOT.lock"
flock -s 8
exec 9>"$prefix.lock"
flock 9
made_with="Wine $(cat "$ROOT/.kestrun-ready")"
if [ "$(cat "$prefix/.kestrun-ready" 2>/dev/null)" != "$made_with" ]; then
  start=$(date +%s)
  printf 'Wine: making the prefix %s ... ' "$prefix" >&2
  rm -rf "$prefix"
  run "wineserver -w" wine64 wineboot -i >/dev/null 2>&1 || true
  if [ ! -f "$prefix/system.reg" ]; then
    echo "failed: wineboot made no registry" >&2
    exit 1
  fi
  echo "$made_with" >"$prefix/.kestrun-ready"
  echo "done in $(( $(date +%s) - start )) s" >&2
fi
flock -s 9
status=0
if [ "$emulated" = 1 ]; then
  # What follows the mark, Wine's own processes' lines, goes only to the log.
  mark=kestrun-x86-wine-ended-$$-$RANDOM
  log=$(realpath -m "${KESTRUN_X86_LOG:-$KESTRUN_CACHE/x86-wine-last-run.log}")
  : >"$log"
  exec 7> >(awk -v mark="$mark" -v logfile="$log" -f "$here/after_end.awk")
  filter=$!
  exec 6>&2 2>&7
fi
if [ "${1-}" = --script ]; then
  [ $# = 2 ] || { echo "usage: wine.sh --script FILE" >&2; exit 2; }
  # Programs started one after another share the session's wineserver and
  # services: 20 to 60 ms a start instead of a second or two. The session
  # starts with a program of Wine's own, so that its services, which keep
  # the first program's standard error, keep the script's and not that of a
  # program whose output the script collects.
  run : sh -c 'wine64 cmd.exe /c exit 0 >/dev/null && exec sh "$1"' sh "$2" || status=$?
else
  run : wine64 "$@" || status=$?
fi
if [ "$emulated" = 1 ]; then
  exec 2>&6 7>&-
  wait "$filter" || :
fi
exit "$status"
