#!/usr/bin/env bash
# Installs what the build needs (Debian), builds VL2dump and dumps the sample
# data file into esempi/scena01.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq cmake g++ make >/dev/null

cmake -S . -B build-tool -DCMAKE_BUILD_TYPE=Release -DVL2DUMP_TESTS=OFF -DVL2DUMP_BENCH=OFF
cmake --build build-tool -j"$(nproc)"
./build-tool/VL2dump -e esempi/scena01.dat esempi/scena01.txt
