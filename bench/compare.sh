#!/usr/bin/env bash
# Whole runs of the program next to cp of the same file: the time of
# `VL2dump -e` and `VL2dump -c` on the largest data file the format allows,
# and of `cp` of that file, as medians of N runs taken in turns, with their
# ratios to cp.
# `true` is timed too: the cost of starting any process here, which no
# program can go below.
#
#   bash bench/compare.sh [build folder] [runs]
#
# The build folder (default: build) must hold VL2dump and
# bench/vl2dump_genera; it is configured and built (Release) when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-30}

if [ ! -x "$build/VL2dump" ] || [ ! -x "$build/bench/vl2dump_genera" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVL2DUMP_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target VL2dump vl2dump_genera >/dev/null
fi
prog=$(cd "$build" && pwd)/VL2dump
genera=$(cd "$build" && pwd)/bench/vl2dump_genera

work=$(mktemp -d "${TMPDIR:-/tmp}/vl2dump-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall time of one run of a command, in microseconds.
tempo() {
  local s e
  s=$(date +%s%N)
  "$@" >/dev/null
  e=$(date +%s%N)
  echo $(((e - s) / 1000))
}

mediana() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

confronta() {
  local nome=$1 area=$2 puntatori=$3
  local dat="$work/$nome.dat" txt="$work/$nome.txt" bersaglio="$work/$nome-c.dat"
  "$genera" "$dat" "$area" "$puntatori"
  "$prog" -e "$dat" "$txt" >/dev/null
  cp "$dat" "$bersaglio"

  # The four commands take turns, so that a change in the machine's load
  # during the script weighs on all of them alike. The unchanged document
  # gives the same data file back, so every -c run rewrites the same bytes.
  local i
  : >"$work/vuoto" ; : >"$work/copia" ; : >"$work/dump" ; : >"$work/insert"
  for ((i = 0; i < runs; i++)); do
    tempo true >>"$work/vuoto"
    tempo cp "$dat" "$work/copia.dat" >>"$work/copia"
    tempo "$prog" -e "$dat" "$txt" >>"$work/dump"
    tempo "$prog" -c "$txt" "$bersaglio" >>"$work/insert"
  done
  cmp -s "$dat" "$bersaglio" || { echo "the insert did not give the data file back" >&2; exit 1; }

  local vuoto copia dump insert
  vuoto=$(mediana <"$work/vuoto")
  copia=$(mediana <"$work/copia")
  dump=$(mediana <"$work/dump")
  insert=$(mediana <"$work/insert")
  echo "$nome: data area $area bytes, $puntatori pointers; data file $(wc -c <"$dat") bytes, document $(wc -c <"$txt") bytes"
  awk -v v="$vuoto" -v c="$copia" -v d="$dump" -v i="$insert" 'BEGIN {
    printf "  %-14s %9.2f ms\n", "true", v / 1000
    printf "  %-14s %9.2f ms\n", "cp", c / 1000
    printf "  %-14s %9.2f ms   %.2fx cp\n", "VL2dump -e", d / 1000, d / c
    printf "  %-14s %9.2f ms   %.2fx cp\n", "VL2dump -c", i / 1000, i / c
  }'
}

echo "median of $runs runs each, $(nproc) cores"
confronta largest 524280 2048
confronta most-pointers 524280 65536
