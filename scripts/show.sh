#!/usr/bin/env bash
# Builds both DLLs into dist/ and shows, under Wine, what each reports on
# this machine, exactly as a Java caller would receive it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B out/host -G Ninja -DKESTRUN_CROSS=ON >/dev/null
cmake --build out/host --target win64 win32

for arch in win32x86_64:64 win32x86:32; do
  name=${arch%%:*}
  bits=${arch##*:}
  echo "=== Kestrun-$name.dll ($bits-bit, under Wine) ==="
  status=0
  scripts/wine.sh "out/host/cross-win$bits/tools/loader/kestrun-loader.exe" "dist/Kestrun-$name.dll" || status=$?
  # 77: this kernel cannot start 32-bit programs; wine.sh has said so.
  [ "$status" = 0 ] || [ "$status" = 77 ] || exit "$status"
  echo
done
