#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# How this machine runs 32-bit Windows programs (the x86 DLL and its tools).
#
#   x86.sh          prints wow64 or emulated
#   x86.sh --say    also says so, and why, in one line on stderr
#
# wow64: the 64-bit Wine of scripts/wine_root.sh runs the 32-bit code in the
# CPU's compatibility mode, through the kernel's 32-bit code segment. Some
# virtual machines give their guests none, and there every i386 program
# ends in "Exec format error". emulated: the 32-bit Wine of
# scripts/x86_root.sh under qemu-i386 (scripts/with_qemu.sh).
#
# The machine is asked once per boot (the answer is kept in the cache with
# the boot id): a static i386 program that only exits 0 is started.
# KESTRUN_X86=wow64|emulated forces a path; KESTRUN_X86_PROBE names another
# program to start as that check, whose answer is not kept (for tests).
# Exit 0 with the path on stdout; 77 (the tests' "skipped") where the
# machine needs the emulated path and cannot set it up; 2 where a forced
# path cannot run here. Then stdout has the reason.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"

say=0
[ "${1:-}" = --say ] && say=1

# The 93-byte i386 ELF: one loadable segment whose code is exit(0)
# (xor ebx,ebx; mov eax,1; int 0x80).
write_probe() {
  printf '\x7fELF\x01\x01\x01\0\0\0\0\0\0\0\0\0\x02\0\x03\0\x01\0\0\0\x54\x80\x04\x08\x34\0\0\0'
  printf '\0\0\0\0\0\0\0\0\x34\0\x20\0\x01\0\0\0\0\0\0\0'
  printf '\x01\0\0\0\0\0\0\0\0\x80\x04\x08\0\x80\x04\x08\x5d\0\0\0\x5d\0\0\0\x05\0\0\0\0\x10\0\0'
  printf '\x31\xdb\xb8\x01\0\0\0\xcd\x80'
}

# probe: "yes", or "no" and what starting the probe said. The probe is
# written to the cache, where it can be looked at.
probe() {
  local err status=0 p=${KESTRUN_X86_PROBE:-$KESTRUN_CACHE/x86-probe}
  if [ -z "${KESTRUN_X86_PROBE:-}" ] && [ ! -x "$p" ]; then
    mkdir -p "$KESTRUN_CACHE"
    write_probe >"$p.$$" && chmod +x "$p.$$" && mv "$p.$$" "$p"
  fi
  err=$("$p" 2>&1) || status=$?
  if [ "$status" = 0 ]; then echo yes; else echo "no ${err:+${err##*: }, }exit status $status"; fi
}

answer=
if [ -n "${KESTRUN_X86_PROBE:-}" ]; then
  answer=$(probe)
else
  kept=$KESTRUN_CACHE/x86-answer
  boot=$(cat /proc/sys/kernel/random/boot_id 2>/dev/null || echo unknown)
  if [ "$(head -n1 "$kept" 2>/dev/null)" = "$boot" ]; then
    answer=$(sed -n 2p "$kept")
  fi
  if [ -z "$answer" ]; then
    answer=$(probe)
    printf '%s\n%s\n' "$boot" "$answer" >"$kept.$$" && mv "$kept.$$" "$kept"
  fi
fi
check="a static i386 program (scripts/x86.sh's check) fails here (${answer#no })"

# say LINE: the one line, with --say.
say() { [ "$say" = 0 ] || echo "x86: $*" >&2; }
# fail STATUS REASON
fail() { echo "$2"; say "$2"; exit "$1"; }
emulation_why() { bash "$here/with_qemu.sh" --check --pid; }

case ${KESTRUN_X86:-} in
  wow64)
    [ "$answer" = yes ] || fail 2 "KESTRUN_X86=wow64, but WoW64 cannot run here: $check"
    say "KESTRUN_X86=wow64: 32-bit programs run through Wine's WoW64"
    echo wow64 ;;
  emulated)
    why=$(emulation_why) || fail 2 "KESTRUN_X86=emulated, but qemu-i386 cannot run here: $why"
    say "KESTRUN_X86=emulated: 32-bit programs run in Debian 13's 32-bit Wine under qemu-i386"
    echo emulated ;;
  "")
    if [ "$answer" = yes ]; then
      say "this machine runs 32-bit code: 32-bit programs run through Wine's WoW64"
      echo wow64
    else
      why=$(emulation_why) ||
        fail 77 "WoW64 cannot run here: $check; and qemu-i386 cannot stand in, for $why"
      say "WoW64 cannot run here: $check; 32-bit programs run in Debian 13's 32-bit Wine under qemu-i386"
      echo emulated
    fi ;;
  *) fail 2 "KESTRUN_X86 is '$KESTRUN_X86'; it must be wow64, emulated or unset" ;;
esac
