#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the Debian packages the project needs on a fresh Debian 12 machine.
#
#   setup.sh [x64] [x86] [arm64] [tests]     no argument: all of them
#
# x64, x86 and arm64: what building and running that DLL under Wine needs;
# tests: the rest of the test suite. Idempotent: packages already present are
# skipped, so a second run takes a second. Emulation (qemu, the arm64 root)
# is fetched into the cache on first use, not here.
set -euo pipefail
. "$(dirname "$0")/cache.sh"

X64_PKGS=(g++-mingw-w64-x86-64 binutils-mingw-w64 googletest openjdk-17-jdk-headless cmake ninja-build mmdebstrap)
X86_PKGS=(g++-mingw-w64-i686 mmdebstrap)
ARM64_PKGS=(clang llvm lld-16 libclang-rt-14-dev mmdebstrap)
TEST_PKGS=(
  junit5 libgtest-dev libbenchmark-dev make g++
  gcovr valgrind zip unzip file python3 osslsigncode gnupg openssl
  maven libmaven-compiler-plugin-java libmaven-jar-plugin-java libmaven-resources-plugin-java
  libsurefire-java libmaven-install-plugin-java
  nodejs npm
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

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

# Present also when an installed package provides it (a nodejs that ships npm).
provided=$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null \
  | awk '/^ii/ { $1 = ""; gsub(/ *\([^)]*\)/, ""); gsub(/,/, " "); print }' | tr ' ' '\n')
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed" \
    && ! grep -qx -- "$p" <<<"$provided"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -gt 0 ] || exit 0

mkdir -p "$KESTRUN_CACHE"
# The mirror is sometimes caught mid-sync, one index failing its checksum:
# try again a few times, then go on with the lists apt already has if they
# offer every package needed.
update() {
  local try
  for try in 1 2 3; do
    $SUDO apt-get update -qq && return 0
    [ "$try" = 3 ] || { echo "setup: apt-get update failed (try $try of 3); again in $((try * 10)) s"; sleep $((try * 10)); }
  done
  return 1
}
install() {
  if ! update; then
    if $SUDO apt-get install -s -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
      echo "setup: WARNING: apt-get update kept failing; installing from the package lists apt already has" | tee /dev/stderr
    else
      echo "setup: apt-get update kept failing, and the lists apt has cannot supply: ${missing[*]}"
      return 1
    fi
  fi
  $SUDO env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
kestrun_step "$KESTRUN_CACHE/setup.log" "setup: installing ${#missing[@]} packages (${groups[*]}): ${missing[*]}" install
