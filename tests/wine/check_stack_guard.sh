#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The stack-overflow probe under Wine: filling its buffer exactly returns;
# overrunning it must stop the process in the fail routine before the
# damaged frame returns; and two processes get different guards, neither of
# them the value the guard holds before it is seeded. With --dll the same
# holds for that DLL's own guard, as its entry point left it.
#   check_stack_guard.sh [--dll DLL] [--emulated | --x86] RUNNER [ARGS...] PROBE_EXE
#
# The overrun must end with STATUS_STACK_BUFFER_OVERRUN (0xC0000409; Wine
# hands the Unix side its low byte, 9) without any handler running, for the
# 64-bit probe and the 32-bit one through WoW64 alike. Only under qemu
# (--emulated, the ARM64 probe; --x86, the 32-bit probe where scripts/x86.sh
# takes the emulated path) may the fail-fast instruction arrive as an
# ordinary exception instead; then it must have struck inside the fail
# routine, and the line says how the process ended.
set -u
fail() { echo "FAIL: $*"; exit 1; }
dll=() emulated=0 seen=""
while :; do
  case ${1:-} in
    --dll) dll=("$2"); shift 2 ;;
    --emulated) emulated=1; shift ;;
    --x86) [ "$(bash "$(dirname "$0")/../../scripts/x86.sh" 2>/dev/null)" != emulated ] || emulated=1; shift ;;
    *) break ;;
  esac
done

within=$("$@" 16 "${dll[@]}" | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" -ne 77 ] || exit 77  # this machine cannot start the program; the runner said why
[ "$status" -eq 0 ] || fail "filling the buffer exactly ended with status $status: $within"
[[ $within == *returned* ]] || fail "filling the buffer exactly did not return: $within"
over=$("$@" 64 "${dll[@]}" | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
[[ $over != *returned* ]] || fail "the overrun frame returned: $over"
struck=$(sed -n 's/^exception \([0-9a-f]*\) at fail routine +\([0-9]*\)$/0x\1 at +\2/p' <<<"$over")
if [ "$status" -eq 9 ] && [[ $over != *exception* ]]; then
  how="stopped with 0xC0000409, no handler ran"
elif [ "$emulated" = 1 ] && [ -n "$struck" ] && [ "${struck##*+}" -lt 64 ] && [ "$status" -ne 0 ]; then
  how="emulated: fail-fast arrived as exception $struck in the fail routine, status $status"
else
  fail "the overrun ended with status $status, not 9 (0xC0000409): $over"
fi

guards() { sed -n "s/^$1 //p" <<<"$within"; sed -n "s/^$1 //p" <<<"$over"; }
for which in guard "dll guard"; do
  [ "$which" = guard ] || [ ${#dll[@]} -eq 1 ] || continue
  read -r -d '' first second < <(guards "$which")
  case " $first $second " in *" bb40e64e "* | *" 2b992ddfa232 "*) fail "$which never seeded" ;; esac
  [[ $first =~ ^[0-9a-f]+$ && $second =~ ^[0-9a-f]+$ && $first != "$second" ]] ||
    fail "${which}s '$first' and '$second'"
  seen+="; ${which}s $first, $second"
done
echo "PASS: exact fill returned; overrun $how${seen}"
