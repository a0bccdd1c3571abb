# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts: where the project keeps what it fetches and makes
# outside the source tree (the Wine roots, qemu), and how long steps report.
# scripts/clean.sh removes the whole folder.

if [ -z "${KESTRUN_CACHE:-}" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    KESTRUN_CACHE=/var/cache/kestrun
  else
    KESTRUN_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/kestrun
  fi
fi
KESTRUN_QEMU_DIR=$KESTRUN_CACHE/qemu
KESTRUN_ARM64_ROOT=${KESTRUN_ARM64_ROOT:-$KESTRUN_CACHE/trixie-arm64}
KESTRUN_WINE_ROOT=${KESTRUN_WINE_ROOT:-$KESTRUN_CACHE/trixie-amd64}
KESTRUN_X86_ROOT=${KESTRUN_X86_ROOT:-$KESTRUN_CACHE/trixie-i386}
# The emulated 32-bit Wine's prefix: a 64-bit one cannot serve it.
KESTRUN_X86_PREFIX=$KESTRUN_CACHE/x86-wine/prefix
export KESTRUN_CACHE KESTRUN_ARM64_ROOT KESTRUN_WINE_ROOT KESTRUN_X86_ROOT

# The machine's own Debian mirror, so that everything comes from where its
# packages do. A machine whose apt sources name none is told so: guessing
# one would fetch from a place its owner never chose.
kestrun_mirror() {
  local m
  m=$(grep -hoE '^(URIs:|deb) *(\[[^]]*\] *)?https?://[^ ]*/debian/?( |$)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null \
      | grep -oE 'https?://[^ ]*' | head -n1 || true)
  if [ -z "$m" ]; then
    echo "kestrun: no Debian mirror in this machine's apt sources (/etc/apt/sources.list," \
         "/etc/apt/sources.list.d/); add the one this machine should use, then run again" >&2
    return 1
  fi
  echo "$m"
}

# kestrun_unpack ROOT ARCHS PACKAGES [MMDEBSTRAP_ARGS...]: Debian 13's
# PACKAGES for ARCHS into a new ROOT from the machine's mirror, only
# unpacked: no maintainer script runs, so nothing runs under emulation.
kestrun_unpack() {
  local root=$1 archs=$2 packages=$3 mirror
  shift 3
  # Asked first: an empty mirror would send mmdebstrap to its own default.
  mirror=$(kestrun_mirror) || return
  rm -rf "$root"
  mmdebstrap --variant=extract --architectures="$archs" --include="$packages" \
    --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr "$@" trixie "$root" "$mirror"
}

# kestrun_wine_builtin PE_FILE OUT: what libwine's set-up does for zlib1.dll.
# Wine loads a DLL from its own folders only if it carries this signature
# where a PE file's DOS stub begins.
kestrun_wine_builtin() {
  { head -c 64 "$1"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$1"; } >"$2"
}

# kestrun_step LOG WHAT COMMAND...: one line saying what runs and how long it
# took, on stderr; the command's own output goes to LOG and is shown only if it fails.
kestrun_step() {
  local log=$1 what=$2 start status=0
  shift 2
  start=$(date +%s)
  printf '%s ... ' "$what" >&2
  "$@" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "done in $(( $(date +%s) - start )) s" >&2
  else
    echo "failed after $(( $(date +%s) - start )) s (exit $status); last lines of $log:" >&2
    tail -n 15 "$log" | sed 's/^/  /' >&2
  fi
  return "$status"
}

# kestrun_once ROOT: for the scripts that make a root once. Ends the script
# when ROOT is marked ready; otherwise waits for ROOT.lock (kept on fd 8 for
# the rest of the script) and ends it if another run made ROOT meanwhile.
kestrun_once() {
  [ -e "$1/.kestrun-ready" ] && exit 0
  mkdir -p "$(dirname "$1")"
  exec 8>"$1.lock"
  flock 8
  [ -e "$1/.kestrun-ready" ] && exit 0
  return 0
}

# Background jobs of show.sh and test.sh, each in its own process group so
# that all it started can be ended with it (kestrun_bg_stop, set as the
# script's EXIT trap): none outlives the script, however it ends.
declare -A kestrun_bg_pid=() kestrun_bg_log=()
kestrun_bg() {  # NAME LOG COMMAND...: output to LOG
  local name=$1 log=$2
  shift 2
  setsid "$@" </dev/null >"$log" 2>&1 &
  kestrun_bg_pid[$name]=$!
  kestrun_bg_log[$name]=$log
}
kestrun_bg_stop() {
  local p
  for p in "${kestrun_bg_pid[@]}"; do kill -TERM -- "-$p" 2>/dev/null || :; done
  wait || :
}
# kestrun_await LABEL NAME WHAT: one line while waiting; the job's own lines
# only if it failed, with its exit status returned. 77 is wine.sh's "cannot
# run here", which is not a failure: what then cannot run says so itself.
kestrun_await() {
  local label=$1 name=$2 what=$3 start status=0
  start=$(date +%s)
  printf '%s: waiting for %s ... ' "$label" "$what" >&2
  wait "${kestrun_bg_pid[$name]}" || status=$?
  unset "kestrun_bg_pid[$name]"
  if [ "$status" = 0 ] || [ "$status" = 77 ]; then
    echo "done in $(( $(date +%s) - start )) s" >&2
    return 0
  fi
  echo "failed (exit $status); last lines of ${kestrun_bg_log[$name]}:" >&2
  tail -n 15 "${kestrun_bg_log[$name]}" | sed 's/^/  /' >&2
  return "$status"
}
