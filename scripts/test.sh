#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs every test: installs what is missing, builds the host tree (which
# cross-builds the three DLLs and their Windows test programs), then CTest.
# Arguments go to CTest. A skipped test fails the run, naming it and what
# this machine lacks: a green run means all three DLLs ran.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/cache.sh
mkdir -p out

# How the 32-bit DLL runs here, said first; a path KESTRUN_X86 forces that
# cannot run here ends the run at once.
x86_status=0
bash scripts/x86.sh --say >/dev/null || x86_status=$?
[ "$x86_status" = 2 ] && exit 2

bash scripts/setup.sh
# The Wine roots, qemu, the prefixes and CycloneDX's library come from the
# network. Made beside the build, they are ready when the tests start,
# instead of the first test that needs one making it while others wait.
# Each script makes its part once, under a lock, so a test that comes to it
# first only waits; one that fails is retried by the tests that need it.
trap kestrun_bg_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
kestrun_bg wine out/test-wine.log scripts/wine.sh --version
kestrun_bg cyclonedx out/test-cyclonedx.log bash scripts/fetch_cyclonedx.sh
arm64=0
if bash scripts/with_qemu.sh --check --pid >/dev/null 2>&1; then
  arm64=1
  kestrun_bg arm64 out/test-arm64.log bash -c 'bash scripts/fetch_qemu.sh & q=$!
    bash scripts/arm64_root.sh && wait "$q" && scripts/arm64_wine.sh out --version'
  # The emulated 32-bit Wine on every machine, WoW64 or not: the
  # x86_emulated tests run it everywhere.
  kestrun_bg x86 out/test-x86.log env KESTRUN_X86=emulated scripts/wine.sh --x86 --version
fi
kestrun_step out/test-configure.log "test: configuring out/host" \
  cmake -S . -B out/host -G Ninja -DKESTRUN_CROSS=ON
kestrun_step out/test-build.log "test: building the host tree and the three cross trees" \
  cmake --build out/host -j2
kestrun_await test wine "the Wine root and its prefix (made beside the build)" || :
kestrun_await test cyclonedx "CycloneDX's library (fetched beside the build)" || :
[ "$arm64" = 0 ] || kestrun_await test arm64 "the arm64 root, qemu and its prefix (made beside the build)" || :
[ "$arm64" = 0 ] || kestrun_await test x86 "the 32-bit Wine, qemu-i386 and its prefix (made beside the build)" || :
start=$(date +%s)
echo "test: running CTest (2 jobs)" >&2
status=0
ctest --test-dir out/host --output-on-failure -j2 "$@" | tee out/test-ctest.log || status=$?
echo "test: CTest took $(( $(date +%s) - start )) s" >&2

skipped=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' out/test-ctest.log)
if [ -n "$skipped" ]; then
  echo "test.sh: FAILED: $(wc -l <<<"$skipped") tests were skipped, so not every DLL ran:" $skipped >&2
  grep -ho 'wine.sh: skipped: .*' out/host/Testing/Temporary/LastTest.log | sort -u | sed 's/^/  /' >&2 || true
  exit 1
fi
exit "$status"
