#!/usr/bin/env bash
# Installs what the build needs (Debian), builds VL2dump and runs every test;
# then cross-builds the Windows VL2dump.exe and runs the end-to-end tests
# against it under wine (scripts/test-windows.sh; VL2DUMP_SALTA_WINDOWS=1
# leaves that part out).
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq cmake g++ make libgtest-dev libbenchmark-dev >/dev/null

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"

if [ "${VL2DUMP_SALTA_WINDOWS:-0}" != 1 ]; then bash scripts/test-windows.sh; fi
