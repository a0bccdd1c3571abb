#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the project needs on a fresh Debian 12 machine.
#
#   setup.sh [x64] [x86] [arm64] [tests]     no argument: all of them
#
# x64, x86 and arm64: what building and running that DLL under Wine needs;
# tests: the rest of the test suite. Idempotent: packages already present are
# skipped, so a second run takes a second. The Wine roots and qemu are
# fetched into the cache on first use, not here; the machine gets no Wine
# and no foreign architecture. KESTRUN_APT_UPDATED=1: the caller has just
# updated apt's lists, so this call does not.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

# The DLLs and test programs are built with mingw-w64's posix-threads
# compilers; the win32-threads ones (the plain g++-mingw-w64-* packages
# bring both) are only needed for the ARM64 tools' libstdc++ headers.
X64_PKGS=(g++-mingw-w64-x86-64-posix binutils-mingw-w64 googletest openjdk-17-jdk-headless cmake ninja-build mmdebstrap)
X86_PKGS=(g++-mingw-w64-i686-posix mmdebstrap)
ARM64_PKGS=(clang llvm lld-16 libclang-rt-14-dev mmdebstrap g++-mingw-w64-x86-64-win32)
TEST_PKGS=(
  junit5 libfelix-framework-java libgtest-dev libbenchmark-dev make g++
  gcovr valgrind zip unzip file python3 osslsigncode gnupg openssl
  maven libmaven-compiler-plugin-java libmaven-jar-plugin-java libmaven-resources-plugin-java
  libsurefire-java libmaven-install-plugin-java
  nodejs npm
  tomcat10
)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(x64 x86 arm64 tests)
PKGS=()
for g in "${groups[@]}"; do
  case $g in
    x64) PKGS+=("${X64_PKGS[@]}") ;;
    x86) PKGS+=("${X86_PKGS[@]}") ;;
    arm64) PKGS+=("${ARM64_PKGS[@]}") ;;
    tests) PKGS+=("${TEST_PKGS[@]}") ;;
    *) echo "setup.sh: unknown group $g (x64, x86, arm64, tests)" >&2; exit 2 ;;
  esac
done

# KESTRUN_APT_GET stands in for apt-get (the tests give a fake, run as the
# caller); KESTRUN_APT_PAUSE is the first pause between tries, in seconds.
APT_GET=${KESTRUN_APT_GET:-apt-get}
pause=${KESTRUN_APT_PAUSE:-10}
SUDO=""
[ "$(id -u)" -eq 0 ] || [ -n "${KESTRUN_APT_GET:-}" ] || SUDO=sudo

# Present also when an installed package provides it (a nodejs that ships npm).
provided=$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null \
  | awk '/^ii/ { $1 = ""; gsub(/ *\([^)]*\)/, ""); gsub(/,/, " "); print }' | tr ' ' '\n' || true)
# Each package once, in the order first named.
missing=()
declare -A seen=()
for p in "${PKGS[@]}"; do
  [ -z "${seen[$p]:-}" ] || continue
  seen[$p]=1
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" \
    && ! grep -qx -- "$p" <<<"$provided"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

mkdir -p "$KESTRUN_CACHE"
log=$KESTRUN_CACHE/setup.log
upd=$KESTRUN_CACHE/setup-update.log
# apt's error and warning lines in FILE, for the screen.
failing_lines() { grep -E '^(E|W|Err):' "$1" | tail -n 10 | sed 's/^/  /' >&2 || tail -n 10 "$1" | sed 's/^/  /' >&2; }

# The mirror is sometimes caught mid-sync, one index failing its checksum:
# try again a few times, then go on with the lists apt already has if they
# offer every package needed.
updated=${KESTRUN_APT_UPDATED:-0}
for try in 1 2 3; do
  [ "$updated" = 0 ] || break
  if $SUDO "$APT_GET" update -qq >"$upd" 2>&1; then
    updated=1
    break
  fi
  [ "$try" = 3 ] || {
    echo "setup: apt-get update failed (try $try of 3); again in $((try * pause)) s" >&2
    sleep $((try * pause))
  }
done
if [ "$updated" = 0 ]; then
  if $SUDO "$APT_GET" install -s -qq --no-install-recommends "${missing[@]}" >"$log" 2>&1; then
    echo "setup: WARNING: apt-get update failed 3 times ($upd); installing from the package lists apt already has" >&2
  else
    echo "setup: apt-get update failed 3 times, and the package lists apt has cannot supply" \
         "${missing[*]}:" >&2
    failing_lines "$upd"
    failing_lines "$log"
    exit 1
  fi
fi
kestrun_step "$log" "setup: installing ${#missing[@]} packages (${groups[*]}): ${missing[*]}" \
  $SUDO env DEBIAN_FRONTEND=noninteractive "$APT_GET" install -y -qq --no-install-recommends "${missing[@]}"
