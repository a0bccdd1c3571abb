#!/usr/bin/env bash
# The stack-overflow probe under Wine: filling its buffer exactly returns;
# overrunning it must end the process with STATUS_STACK_BUFFER_OVERRUN
# (0xC0000409; Wine hands the Unix side its low byte, 9) before the damaged
# frame returns; and two processes get different guards, neither of them
# the value the guard holds before it is seeded.
#   check_stack_guard.sh WINE_SH PROBE_EXE
set -u
fail() { echo "FAIL: $*"; exit 1; }
within=$("$1" "$2" 16 | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" -ne 77 ] || exit 77  # this kernel cannot start the program; wine.sh said why
[ "$status" -eq 0 ] || fail "filling the buffer exactly ended with status $status: $within"
[[ $within == *returned* ]] || fail "filling the buffer exactly did not return: $within"
over=$("$1" "$2" 64 | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
[[ $over != *returned* ]] || fail "the overrun frame returned: $over"
[ "$status" -eq 9 ] || fail "the overrun ended with status $status, not 9: $over"
first=$(sed -n 's/^guard //p' <<<"$within") second=$(sed -n 's/^guard //p' <<<"$over")
[ -n "$first" ] && [ "$first" != "$second" ] || fail "guards '$first' and '$second'"
case " $first $second " in *" bb40e64e "* | *" 2b992ddfa232 "*) fail "guard never seeded" ;; esac
echo "PASS: exact fill returned; overrun stopped with 0xC0000409; guards $first, $second"
