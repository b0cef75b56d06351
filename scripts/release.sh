#!/usr/bin/env bash
# Builds the archive translators download: out/VL2dump-<version>-windows.zip,
# holding the 32-bit console VL2dump.exe, the Italian guide LEGGIMI.txt and the
# sample data file scena01.dat, side by side at the top of the archive.
#
# Runs on Debian from a clean clone, without input: installs the mingw-w64
# cross compiler (and zip), cross-builds the exe into build-release/ (a folder
# of its own, so no other build's cache or options leak into a release), and
# writes the archive. The version is VL2DUMP_VERSIONE in
# src/comune/versione.h, the one the program prints.
#
# The guide's source, distribuzione/LEGGIMI.txt, is UTF-8 with LF line ends so
# that it edits and diffs like any other file; translators open it in Notepad,
# so the archive's copy is Windows-1252 with CR LF line ends.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

versione=$(sed -n 's/^#define VL2DUMP_VERSIONE "\([^"]*\)"$/\1/p' src/comune/versione.h)
if [ -z "$versione" ] || [ "$(wc -l <<<"$versione")" != 1 ]; then
  echo "release: no single VL2DUMP_VERSIONE in src/comune/versione.h" >&2
  exit 1
fi
nome="VL2dump-$versione-windows"

export DEBIAN_FRONTEND=noninteractive
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  cmake make g++-mingw-w64-i686-posix binutils-mingw-w64-i686 zip >/dev/null

cmake -S . -B build-release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release --no-warn-unused-cli >/dev/null
cmake --build build-release -j"$(nproc)"

# The archive is made from a folder holding exactly its content, so nothing
# else can slip in; an older archive of the same name goes first (zip would
# add to it).
contenuto=build-release/archivio
rm -rf "$contenuto" && mkdir -p "$contenuto" out
cp build-release/VL2dump.exe "$contenuto/VL2dump.exe"
cp esempi/scena01.dat "$contenuto/scena01.dat"
# The guide's title carries the version, written @VERSIONE@ in the source.
# iconv fails on any character Windows-1252 lacks, so a guide edited with,
# say, an arrow or a non-breaking hyphen stops the release here.
sed "s/@VERSIONE@/$versione/g" distribuzione/LEGGIMI.txt | iconv -f UTF-8 -t WINDOWS-1252 | sed 's/\r*$/\r/' \
  >"$contenuto/LEGGIMI.txt"

archivio="$PWD/out/$nome.zip"
rm -f "$archivio"
# -X: no Unix owners or extra times; -D: no folder entries.
(cd "$contenuto" && zip -q -X -D "$archivio" LEGGIMI.txt VL2dump.exe scena01.dat)
echo "release: out/$nome.zip ($(stat -c %s "$archivio") byte)"
