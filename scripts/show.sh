#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the three DLLs into dist/ and shows, under Wine, what each reports
# on this machine, exactly as a Java caller would receive it. The 64-bit DLL
# comes first: each DLL installs and builds only what it needs, just before
# it is shown. A DLL that cannot run here is named, with the reason and
# what would let it run; only a build or a failing run is an error.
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
heading() { echo; echo "=== $1 ==="; }

bash scripts/setup.sh x64
step win64 "show: building the 64-bit DLL and its loader" \
  build win64 toolchain-mingw64.cmake kestrun_dll kestrun_loader
heading "Kestrun-win32x86_64.dll (64-bit, under Wine)"
scripts/wine.sh out/host/cross-win64/tools/loader/kestrun-loader.exe dist/Kestrun-win32x86_64.dll

bash scripts/setup.sh x86
step win32 "show: building the 32-bit DLL and its loader" \
  build win32 toolchain-mingw32.cmake kestrun_dll kestrun_loader
status=0
# The program's report is held back until it is known to have run; what
# wine.sh says on the way (prefix, qemu) shows at once.
scripts/wine.sh out/host/cross-win32/tools/loader/kestrun-loader.exe dist/Kestrun-win32x86.dll \
  >out/show-win32.out 2> >(tee out/show-win32.err | grep -v '^wine.sh: skipped: ' >&2) || status=$?
if [ "$status" = 77 ]; then
  echo "Kestrun-win32x86.dll: built, not shown: $(sed -n 's/^wine.sh: skipped: //p' out/show-win32.err | head -n1)." \
       "A kernel with 32-bit support, or Linux 6.7+ allowing user and mount namespaces, would run it."
else
  heading "Kestrun-win32x86.dll (32-bit, under Wine)"
  cat out/show-win32.out
  [ "$status" = 0 ] || exit "$status"
fi

bash scripts/setup.sh arm64
step winarm64 "show: building the ARM64 DLL and its check program" \
  build winarm64 toolchain-clang-arm64.cmake kestrun_dll kestrun-arm64-check
if why=$(bash scripts/with_qemu.sh --check --pid); then
  heading "Kestrun-win32aarch64.dll (ARM64, under Debian 13's arm64 Wine through qemu)"
  scripts/arm64_wine.sh out/host/cross-winarm64 tests/arm64/kestrun-arm64-check.exe 'build\Kestrun-win32aarch64.dll'
else
  echo "Kestrun-win32aarch64.dll: built, not shown: qemu cannot run it here, for $why." \
       "Linux 6.7+ allowing user and mount namespaces (not a plain chroot or a locked-down container) would run it."
fi
