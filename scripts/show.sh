#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Builds the three DLLs into dist/ and shows, under Wine, what each hands to
# Java on this machine: kestrun-inspect of the DLL's own architecture calls
# its four methods for C: as a JVM would, so all three reports read alike,
# 64-bit first. The packages come with one apt-get update; the other
# compilers, the Wine roots, qemu and the prefixes are then fetched and made
# in the background while the DLLs build. A DLL that cannot run here is named, with the reason
# and what would let it run; only a build or a failing run is an error.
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
  cmake --build "$dir" -j "$(nproc)" --target "$@"
}
step() { kestrun_step "out/show-$1.log" "$2" "${@:3}"; }

bg() { kestrun_bg "$1" "out/show-$1.log" "${@:2}"; }
# The roots and prefixes are made while the DLLs build, and are needed only
# after them: they yield the processor to the builds.
bg_low() { bg "$1" nice -n 19 "${@:2}"; }
await() { kestrun_await show "$@" || exit $?; }
trap kestrun_bg_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# show NAME DLL HEADING COMMAND...: the report is held back until it is
# known to have run; what the runner says on the way shows at once.
show() {
  local name=$1 dll=$2 heading=$3 status=0
  shift 3
  "$@" >"out/show-$name.out" 2> >(tee "out/show-$name.err" | grep -v '^wine.sh: skipped: ' >&2) || status=$?
  wait "$!" || :  # the copy of stderr, read below, is complete only then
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

# How the 32-bit DLL runs here, said first; a path KESTRUN_X86 forces that
# cannot run here ends the run at once.
x86_status=0
x86_path=$(bash scripts/x86.sh --say) || x86_status=$?
[ "$x86_status" = 2 ] && exit 2

# One apt-get update. The 64-bit group brings mmdebstrap: from then on the
# roots download, and the other compilers install, while the DLLs build.
touch out/show-started
bash scripts/setup.sh x64
# Lists it has just updated need no second update; if it found nothing
# missing, it updated nothing, and the next call must.
if [ "$KESTRUN_CACHE/setup-update.log" -nt out/show-started ]; then export KESTRUN_APT_UPDATED=1; fi
bg packages bash scripts/setup.sh x86 arm64
# wine.sh makes the root and the prefix on first use; --version then starts
# no Wine session. Where namespaces are refused it only says so (77).
bg_low wine scripts/wine.sh --version
# The emulated 32-bit Wine only where the 32-bit DLL needs it.
if [ "$x86_status" = 0 ] && [ "$x86_path" = emulated ]; then
  bg_low x86 env KESTRUN_X86_LOG=out/show-x86-prefix-run.log scripts/wine.sh --x86 --version
fi
arm64_why=
if arm64_why=$(bash scripts/with_qemu.sh --check --pid); then
  # The root and qemu download side by side; a first run makes the prefix.
  bg_low arm64 bash -c 'bash scripts/fetch_qemu.sh & q=$!
    bash scripts/arm64_root.sh && wait "$q" &&
    KESTRUN_ARM64_LOG=out/show-arm64-prefix-run.log scripts/arm64_wine.sh . --version'
fi
step win64 "show: building the 64-bit DLL and its inspect tool" \
  build win64 toolchain-mingw64.cmake kestrun_dll kestrun_inspect
await packages "the 32-bit and ARM64 compilers"
step win32 "show: building the 32-bit DLL and its inspect tool" \
  build win32 toolchain-mingw32.cmake kestrun_dll kestrun_inspect
step winarm64 "show: building the ARM64 DLL and its inspect tool" \
  build winarm64 toolchain-clang-arm64.cmake kestrun_dll kestrun_inspect

await wine "the Wine root and its prefix"
show win64 Kestrun-win32x86_64.dll "64-bit, under Wine" \
  scripts/wine.sh out/host/cross-win64/tools/inspect/kestrun-inspect.exe --dll dist/Kestrun-win32x86_64.dll
x86_show() {
  show win32 Kestrun-win32x86.dll "32-bit, $1" \
    scripts/wine.sh out/host/cross-win32/tools/inspect/kestrun-inspect.exe --dll dist/Kestrun-win32x86.dll
}
if [ "$x86_status" = 77 ]; then
  echo "Kestrun-win32x86.dll: built, not shown: $x86_path." \
       "Linux 6.7+ allowing user and mount namespaces (not a plain chroot or a locked-down container) would run it."
elif [ "$x86_path" = wow64 ]; then
  x86_show "under Wine's WoW64"
else
  await x86 "the 32-bit Wine, qemu-i386 and its prefix"
  # What Wine's own processes print as the emulated session closes goes to
  # this log, not the screen.
  KESTRUN_X86_LOG=out/show-win32-run.log x86_show "under Debian 13's 32-bit Wine through qemu-i386"
fi

if [ -n "${kestrun_bg_pid[arm64]:-}" ]; then
  await arm64 "the arm64 root, qemu and its prefix"
  # Wine's own processes sometimes crash as the emulated session closes;
  # that goes to this log, not the screen.
  KESTRUN_ARM64_LOG=out/show-winarm64-run.log show winarm64 Kestrun-win32aarch64.dll \
    "ARM64, under Debian 13's arm64 Wine through qemu" \
    scripts/arm64_wine.sh . out/host/cross-winarm64/tools/inspect/kestrun-inspect.exe --dll 'dist\Kestrun-win32aarch64.dll'
else
  echo "Kestrun-win32aarch64.dll: built, not shown: qemu cannot run it here, for $arm64_why." \
       "Linux 6.7+ allowing user and mount namespaces (not a plain chroot or a locked-down container) would run it."
fi
