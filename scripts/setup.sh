#!/usr/bin/env bash
# Installs every Debian package the project needs on a fresh Debian 12 machine.
# Idempotent: packages already present are skipped, so a second run takes seconds.
set -euo pipefail

PKGS=(
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 binutils-mingw-w64
  wine wine64 wine32:i386
  openjdk-17-jdk-headless junit5
  googletest libgtest-dev libbenchmark-dev
  cmake ninja-build make g++ clang llvm libclang-rt-14-dev
  gcovr valgrind zip unzip file
  maven libmaven-compiler-plugin-java libmaven-jar-plugin-java libmaven-resources-plugin-java
  libsurefire-java libmaven-install-plugin-java
  lld-16 mmdebstrap
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo

missing=()
for p in "${PKGS[@]}"; do
  # wine32:i386 is queried under its full name; dpkg knows it that way once i386 is added.
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  bash "$(dirname "$0")/arm64_root.sh"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "setup: done"
bash "$(dirname "$0")/arm64_root.sh"
