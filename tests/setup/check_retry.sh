#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# scripts/setup.sh against a stand-in apt-get whose first updates fail: a
# mirror that recovers is tried again; one that does not falls back to the
# lists apt has, warning on the screen, or stops showing apt's errors.
#   check_retry.sh SETUP_SH
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# "update" fails while $work/fails counts down; "install -s" fails if told to.
cat >"$work/apt-get" <<'FAKE'
#!/bin/bash
echo "$*" >>"$WORK/calls"
n=$(cat "$WORK/fails")
case $1 in
  update) [ "$n" -eq 0 ] || { echo $((n - 1)) >"$WORK/fails"; echo "E: Packages.xz File has unexpected size"; exit 100; } ;;
  install) [ "$2:$SIMULATE" != -s:fail ] || { echo "E: Unable to locate package ${*: -1}"; exit 100; } ;;
esac
FAKE
printf '#!/bin/sh\nexit 1\n' >"$work/dpkg-query"  # nothing installed, whatever this machine has
chmod +x "$work/apt-get" "$work/dpkg-query"
setup=$1
run() {  # FAILS SIMULATE GROUPS...: sets status and out
  echo "$1" >"$work/fails"
  : >"$work/calls"
  out=$(env PATH="$work:$PATH" WORK="$work" SIMULATE="$2" KESTRUN_CACHE="$work/cache" \
        KESTRUN_APT_GET="$work/apt-get" KESTRUN_APT_PAUSE=0 bash "$setup" "${@:3}" 2>&1)
  status=$?
}
calls() { grep -c "^$1" "$work/calls"; }

run 2 ok x64
[ $status -eq 0 ] && [ "$(calls update)" -eq 3 ] && [ "$(calls 'install -y')" -eq 1 ] ||
  fail "two failed updates, then one that works: exit $status, calls: $(cat "$work/calls")"
[[ $out == *"try 1 of 3"*"try 2 of 3"* && $out != *WARNING* ]] || fail "retry lines: $out"
run 5 ok x64 x86
[ $status -eq 0 ] && [ "$(calls 'install -y')" -eq 1 ] || fail "lists apt has would do: exit $status: $out"
[ "$(grep -c 'WARNING: apt-get update failed 3 times' <<<"$out")" -eq 1 ] || fail "one warning on the screen: $out"
[ "$(grep '^install -y' "$work/calls" | tr ' ' '\n' | grep -c '^mmdebstrap$')" -eq 1 ] ||
  fail "mmdebstrap, which x64 and x86 both need, asked for more than once"
run 5 fail x86
[ $status -ne 0 ] && [ "$(calls 'install -y')" -eq 0 ] || fail "nothing to install from: exit $status: $out"
[[ $out == *"unexpected size"* && $out == *"Unable to locate package mmdebstrap"* ]] || fail "failing lines not shown: $out"
echo "PASS: update retried; fallback with one warning; stop showing apt's errors; each package once"
