#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/x86.sh, the choice between WoW64 and the emulated 32-bit Wine:
# either answer of its check through KESTRUN_X86_PROBE, the forced paths,
# the answer kept per boot in the cache, and its probe program, which must
# be a valid i386 program on any machine (it is run under qemu-i386 too).
set -uo pipefail
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
. "$scripts/cache.sh"
failed=0
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
# expect WHAT STATUS PATTERN: the last x86.sh run ended with STATUS and its
# output (stdout and the --say line) matches PATTERN.
expect() {
  # shellcheck disable=SC2053 # PATTERN is a glob
  if [ "$status" = "$2" ] && [[ $out == $3 ]]; then echo "ok      $1"
  else echo "FAILED  $1: exit $status, output: $out"; failed=1; fi
}
x86() { status=0; out=$(env KESTRUN_CACHE="$cache" "$@" bash "$scripts/x86.sh" --say 2>&1) || status=$?; }

x86 KESTRUN_X86_PROBE=true KESTRUN_X86=
expect "a machine that runs 32-bit code takes WoW64" 0 "x86: this machine runs 32-bit code: *"$'\n'wow64
x86 KESTRUN_X86_PROBE=false KESTRUN_X86=
expect "one that does not takes the emulated path, and names the check" 0 \
  "x86: WoW64 cannot run here: *scripts/x86.sh's check*"$'\n'emulated
x86 KESTRUN_X86_PROBE=true KESTRUN_X86=emulated
expect "KESTRUN_X86=emulated forces the emulated path" 0 "x86: KESTRUN_X86=emulated: *"$'\n'emulated
x86 KESTRUN_X86_PROBE=false KESTRUN_X86=wow64
expect "KESTRUN_X86=wow64 where WoW64 cannot run fails at once, saying why" 2 \
  "KESTRUN_X86=wow64, but WoW64 cannot run here: *"$'\n'"x86: KESTRUN_X86=wow64, but *"
x86 KESTRUN_X86=wow32
expect "an unknown KESTRUN_X86 fails" 2 "KESTRUN_X86 is 'wow32'*"

# Kept per boot: an answer kept for this boot is used as it stands; one kept
# for another boot is asked again.
x86 KESTRUN_X86=
first=${out##*$'\n'}
boot=$(cat /proc/sys/kernel/random/boot_id)
expect "the answer is kept with this boot's id" 0 "*"
[ "$(head -n1 "$cache/x86-answer")" = "$boot" ] || { echo "FAILED  no answer kept for boot $boot"; failed=1; }
if [ "$first" = wow64 ]; then flipped="no kept, exit status 1" other=emulated
else flipped=yes other=wow64; fi
printf '%s\n%s\n' "$boot" "$flipped" >"$cache/x86-answer"
x86 KESTRUN_X86=
expect "this boot's kept answer is used" 0 "*"$'\n'"$other"
printf '%s\n%s\n' "another-boot" "$flipped" >"$cache/x86-answer"
x86 KESTRUN_X86=
expect "another boot's is asked again" 0 "*"$'\n'"$first"

# The probe program itself, under qemu-i386, which runs it on any machine.
bash "$scripts/fetch_qemu.sh"
status=0
out=$("$KESTRUN_QEMU_DIR/bin/qemu-i386" "$cache/x86-probe" 2>&1) || status=$?
expect "the probe is an i386 program that exits 0" 0 ""
[ "$failed" = 0 ] && echo "PASS" || echo "FAIL"
exit "$failed"
