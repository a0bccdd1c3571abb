#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The 32-bit WoW64 probe on the path scripts/x86.sh takes here: "wow64 1"
# through WoW64, as under a 32-bit JVM on 64-bit Windows; "wow64 0" in the
# emulated 32-bit Wine, which has no 64-bit side. Its first line says which
# path ran and, where WoW64 cannot run, why.
#   check_wow64.sh RUNNER [ARGS...] PROBE_EXE
set -uo pipefail
said=$(bash "$(dirname "$0")/../../scripts/x86.sh" --say 2>&1)
status=$?
echo "${said%$'\n'*}"
[ "$status" = 0 ] || exit "$status"
want=1
[ "${said##*$'\n'}" = wow64 ] || want=0
got=$("$@" | tr -d '\r'; exit "${PIPESTATUS[0]}")
status=$?
[ "$status" -ne 77 ] || exit 77
if [ "$status" -ne 0 ] || [ "$got" != "wow64 $want" ]; then
  echo "FAIL: expected \"wow64 $want\", got \"$got\" (exit $status)"
  exit 1
fi
echo "PASS: wow64 $want"
