#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the three DLLs into dist/ and shows, under Wine, what each hands to
# Java on this machine: kestrun-inspect of the DLL's own architecture calls
# its four methods for C: as a JVM would, so all three reports read alike.
# The 64-bit DLL comes first: each DLL installs and builds only what it
# needs, just before it is shown. A DLL that cannot run here is named, with
# the reason and what would let it run; only a build or a failing run is an
# error.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cache.sh
mkdir -p out "$KESTRUN_CACHE"

# The cross trees are the host tree's own (out/host/cross-*), configured as
# it configures them, so that scripts/test.sh later reuses what is built here.
build() {  # NAME TOOLCHAIN TARGET...
  local dir=out/host/cross-$1 toolchain=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKESTRUN_JDK_INCLUDE=/usr/lib/jvm/java-17-openjdk-amd64/include
  cmake --build "$dir" --target "$@"
}
step() { kestrun_step "out/show-$1.log" "$2" "${@:3}"; }

# show NAME DLL HEADING COMMAND...: the report is held back until it is
# known to have run; what the runner says on the way (prefix, qemu) shows
# at once.
show() {
  local name=$1 dll=$2 heading=$3 status=0
  shift 3
  "$@" >"out/show-$name.out" 2> >(tee "out/show-$name.err" | grep -v '^wine.sh: skipped: ' >&2) || status=$?
  if [ "$status" = 77 ]; then
    echo "$dll: built, not shown: $(sed -n 's/^wine.sh: skipped: //p' "out/show-$name.err" | head -n1)." \
         "A machine allowing user, mount and pid namespaces (not a plain chroot or a locked-down container) would run it."
    return 0
  fi
  echo
  echo "=== $dll ($heading) ==="
  cat "out/show-$name.out"
  [ "$status" = 0 ] || exit "$status"
}

bash scripts/setup.sh x64
step win64 "show: building the 64-bit DLL and its inspect tool" \
  build win64 toolchain-mingw64.cmake kestrun_dll kestrun_inspect
show win64 Kestrun-win32x86_64.dll "64-bit, under Wine" \
  scripts/wine.sh out/host/cross-win64/tools/inspect/kestrun-inspect.exe --dll dist/Kestrun-win32x86_64.dll

bash scripts/setup.sh x86
step win32 "show: building the 32-bit DLL and its inspect tool" \
  build win32 toolchain-mingw32.cmake kestrun_dll kestrun_inspect
show win32 Kestrun-win32x86.dll "32-bit, under Wine's WoW64" \
  scripts/wine.sh out/host/cross-win32/tools/inspect/kestrun-inspect.exe --dll dist/Kestrun-win32x86.dll

bash scripts/setup.sh arm64
step winarm64 "show: building the ARM64 DLL and its inspect tool" \
  build winarm64 toolchain-clang-arm64.cmake kestrun_dll kestrun_inspect
if why=$(bash scripts/with_qemu.sh --check --pid); then
  # Wine's own processes sometimes crash as the emulated session closes;
  # that goes to this log, not the screen.
  KESTRUN_ARM64_LOG=out/show-winarm64-run.log show winarm64 Kestrun-win32aarch64.dll \
    "ARM64, under Debian 13's arm64 Wine through qemu" \
    scripts/arm64_wine.sh . out/host/cross-winarm64/tools/inspect/kestrun-inspect.exe --dll 'dist\Kestrun-win32aarch64.dll'
else
  echo "Kestrun-win32aarch64.dll: built, not shown: qemu cannot run it here, for $why." \
       "Linux 6.7+ allowing user and mount namespaces (not a plain chroot or a locked-down container) would run it."
fi
