#!/usr/bin/env bash
# Installs what the build needs (Debian), builds VL2dump and runs every test:
# the normal build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded run of every fuzz target; then
# builds the translators' Windows archive and checks its content
# (scripts/controlla-release.sh), and runs the end-to-end tests under wine
# against that archive's 32-bit VL2dump.exe, and some of them against a 64-bit
# build of it (scripts/test-windows.sh; VL2DUMP_SKIP_WINDOWS=1 leaves both
# out).
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

export DEBIAN_FRONTEND=noninteractive
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq cmake g++ make libgtest-dev libbenchmark-dev \
  clang libclang-rt-14-dev gettext translate-toolkit python3-polib python3-babel chromium >/dev/null
# The page of -v --rapporto is loaded in chromium; here its absence fails
# that test instead of skipping it.
export VL2DUMP_NEED_CHROMIUM=1

jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
bash scripts/controlla-globali.sh build
bash scripts/controlla-livelli.sh

# Every test again, the program and the tests built with the sanitizers: a
# report ends the program with status 99, which fails the test that ran it.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL2DUMP_SANITIZE=ON -DVL2DUMP_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# About a minute per fuzz target.
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL2DUMP_FUZZ=ON -DVL2DUMP_TESTS=OFF \
  -DVL2DUMP_BENCH=OFF
cmake --build build-fuzz -j"$jobs"
bash scripts/fuzz.sh 60 build-fuzz

# The archive translators download (scripts/release.sh), then the exe under wine.
if [ "${VL2DUMP_SKIP_WINDOWS:-0}" != 1 ]; then
  bash scripts/controlla-release.sh
  bash scripts/test-windows.sh
fi
