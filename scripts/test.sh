#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the host tree (which
# cross-builds both DLLs and their Windows test programs), then CTest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B out/host -G Ninja -DKESTRUN_CROSS=ON >/dev/null
cmake --build out/host
ctest --test-dir out/host --output-on-failure -j2 "$@"
