#!/usr/bin/env bash
# scripts/setup.sh against a stand-in apt-get that fails its first updates:
# a mirror that recovers is tried again; one that does not falls back to the
# lists apt has, with a warning on the screen, or stops showing apt's
# errors; every package is asked for once.
#   check_retry.sh SETUP_SH
set -u
setup=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# apt-get: "update" fails while $work/fails counts down; "install -s"
# succeeds unless SIMULATE=fail; every call is written to $work/calls.
cat >"$work/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$WORK/calls"
case $1 in
  update)
    n=$(cat "$WORK/fails")
    [ "$n" -gt 0 ] || exit 0
    echo $((n - 1)) >"$WORK/fails"
    echo "E: Failed to fetch http://mirror/dists/bookworm-security/main/binary-amd64/Packages.xz  File has unexpected size"
    exit 100 ;;
  install)
    for last; do :; done
    [ "$2" != -s ] || [ "${SIMULATE:-}" != fail ] || { echo "E: Unable to locate package $last"; exit 100; }
    exit 0 ;;
esac
FAKE
# Nothing is installed, whatever this machine has.
printf '#!/bin/sh\nexit 1\n' >"$work/dpkg-query"
chmod +x "$work/apt-get" "$work/dpkg-query"

# setup FAILS [SIMULATE] [GROUPS...]: sets status, out (stderr and stdout)
setup() {
  echo "$1" >"$work/fails"
  : >"$work/calls"
  out=$(env PATH="$work:$PATH" WORK="$work" SIMULATE="$2" KESTRUN_CACHE="$work/cache" \
        KESTRUN_APT_GET="$work/apt-get" KESTRUN_APT_PAUSE=0 bash "$setup" "${@:3}" 2>&1)
  status=$?
}
installs() { grep -c '^install -y' "$work/calls"; }

setup 2 ok x64
[ "$status" -eq 0 ] || fail "two failed updates, then one that works: exit $status: $out"
[ "$(grep -c '^update' "$work/calls")" -eq 3 ] || fail "updates tried: $(cat "$work/calls")"
[[ $out == *"try 1 of 3"*"try 2 of 3"* && $out != *WARNING* ]] || fail "retry lines: $out"
[ "$(installs)" -eq 1 ] || fail "install after the retried update: $(cat "$work/calls")"

setup 5 ok x64 x86
[ "$status" -eq 0 ] || fail "lists apt has would do: exit $status: $out"
[ "$(grep -c 'WARNING: apt-get update failed 3 times' <<<"$out")" -eq 1 ] ||
  fail "one warning line on the screen, not only in the log: $out"
[ "$(installs)" -eq 1 ] || fail "install from the old lists: $(cat "$work/calls")"
# x64 and x86 both need mmdebstrap; apt is asked for it once.
[ "$(grep '^install -y' "$work/calls" | tr ' ' '\n' | grep -c '^mmdebstrap$')" -eq 1 ] ||
  fail "packages asked for more than once: $(grep '^install -y' "$work/calls")"

setup 5 fail x86
[ "$status" -ne 0 ] || fail "nothing to install from, yet exit 0: $out"
[[ $out == *"File has unexpected size"* && $out == *"Unable to locate package"* ]] ||
  fail "the failing lines are not shown: $out"
[ "$(installs)" -eq 0 ] || fail "installed although apt could not: $(cat "$work/calls")"
echo "PASS: retried update, fallback with one warning, stop with apt's errors, each package once"
