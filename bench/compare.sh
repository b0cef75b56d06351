#!/usr/bin/env bash
# Whole runs of the program next to cp of the same file: the time of
# `VL2dump -e` and `VL2dump -c` on the largest data file the format allows
# (with 2048, 6775 and 65,536 pointers), of `VL2dump -e --po` and of
# `VL2dump -c` of its PO file with every msgstr filled, and of `cp` of that
# file, as medians of N runs taken in turns, with their ratios to cp. A PO
# file is three to four times the document, so the PO runs are also set
# against `cp` of the bytes they move: `-e --po` against cp of the PO file it
# writes, `-c` of a PO file against cp of that PO file and the data file. `true` is timed too: the
# cost of starting any process here, which no program can go below.
# Beside the times, the page faults of a run of each (minor and major, as
# /usr/bin/time counts them; the median of three): on a virtual machine every
# 4 KiB page a process touches for the first time costs about 10 us. The
# load average is printed at the start and at the end.
#
# Then a whole game: a folder of 200 data files of a modest size, dumped
# into a folder of documents and inserted back by one folder run each
# (VL2dump -e dati documenti, VL2dump -c documenti copia), next to `cp -r` of
# the folder and to the same work done as 200 single-file runs, and the
# documents translated in part checked by one folder -v (with every check of
# a translation), against VL2DUMP_BASELINE's too when it is set; medians of
# a sixth of N runs (at least 3), taken in turns.
#
#   bash bench/compare.sh [build folder] [runs]
#
# The build folder (default: build) must hold VL2dump, bench/vl2dump_genera
# and bench/vl2dump_traduci_po; it is configured and built (Release) when
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-30}
# Another build of the program (VL2DUMP_BASELINE=path/to/VL2dump), to set the
# folder -v of this one against: for example the program before a change.
baseline=${VL2DUMP_BASELINE:-}

if [ ! -x "$build/VL2dump" ] || [ ! -x "$build/bench/vl2dump_genera" ] || [ ! -x "$build/bench/vl2dump_traduci_po" ]; then
  # A folder already configured keeps its options (its tests, for one).
  [ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVL2DUMP_TESTS=OFF >/dev/null
  cmake --build "$build" -j2 --target VL2dump vl2dump_genera vl2dump_traduci_po >/dev/null
fi
prog=$(cd "$build" && pwd)/VL2dump
genera=$(cd "$build" && pwd)/bench/vl2dump_genera
traduci=$(cd "$build" && pwd)/bench/vl2dump_traduci_po

work=$(mktemp -d "${TMPDIR:-/tmp}/vl2dump-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Wall time of one run of a command, in microseconds. EPOCHREALTIME is read
# by the shell itself: no clock program is started inside the interval.
tempo() {
  local s e
  s=${EPOCHREALTIME/[.,]/}
  "$@" >/dev/null
  e=${EPOCHREALTIME/[.,]/}
  echo $((e - s))
}

# Page faults of one run of a command (the median of three).
faults() {
  local i
  for i in 1 2 3; do
    /usr/bin/time -f '%R %F' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{print $1 + $2}'
  done | mediana
}

mediana() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

confronta() {
  local nome=$1 area=$2 puntatori=$3
  local dat="$work/$nome.dat" txt="$work/$nome.txt" bersaglio="$work/$nome-c.dat"
  local po="$work/$nome.po" tradotto="$work/$nome-it.po" bersaglioPo="$work/$nome-po.dat"
  "$genera" "$dat" "$area" "$puntatori"
  "$prog" -e "$dat" "$txt" >/dev/null
  "$prog" -e --po "$dat" "$po" >/dev/null
  "$traduci" "$po" "$tradotto"
  cp "$dat" "$bersaglio"
  cp "$dat" "$bersaglioPo"

  # The commands take turns, so that a change in the machine's load during
  # the script weighs on all of them alike. The unchanged document and the
  # PO file whose every msgstr is its msgid give the same data file back, so
  # every -c run rewrites the same bytes.
  local i
  : >"$work/vuoto" ; : >"$work/copia" ; : >"$work/dump" ; : >"$work/insert" ; : >"$work/dumpPo" ; : >"$work/insertPo"
  : >"$work/copiaPo" ; : >"$work/copiaPoDati"
  mkdir -p "$work/copie"
  for ((i = 0; i < runs; i++)); do
    tempo /bin/true >>"$work/vuoto"
    tempo cp "$dat" "$work/copia.dat" >>"$work/copia"
    tempo "$prog" -e "$dat" "$txt" >>"$work/dump"
    tempo "$prog" -c "$txt" "$bersaglio" >>"$work/insert"
    tempo "$prog" -e --po "$dat" "$po" >>"$work/dumpPo"
    tempo "$prog" -c "$tradotto" "$bersaglioPo" >>"$work/insertPo"
    tempo cp "$po" "$work/copia.po" >>"$work/copiaPo"
    tempo cp "$tradotto" "$dat" "$work/copie/" >>"$work/copiaPoDati"
  done
  cmp -s "$dat" "$bersaglio" || { echo "the insert did not give the data file back" >&2; exit 1; }
  cmp -s "$dat" "$bersaglioPo" || { echo "the insert of the PO file did not give the data file back" >&2; exit 1; }

  local vuoto copia dump insert dumpPo insertPo
  vuoto=$(mediana <"$work/vuoto")
  copia=$(mediana <"$work/copia")
  dump=$(mediana <"$work/dump")
  insert=$(mediana <"$work/insert")
  dumpPo=$(mediana <"$work/dumpPo")
  insertPo=$(mediana <"$work/insertPo")
  local copiaPo copiaPoDati
  copiaPo=$(mediana <"$work/copiaPo")
  copiaPoDati=$(mediana <"$work/copiaPoDati")
  local fv fc fd fi fdp fip
  fv=$(faults /bin/true)
  fc=$(faults cp "$dat" "$work/copia.dat")
  fd=$(faults "$prog" -e "$dat" "$txt")
  fi=$(faults "$prog" -c "$txt" "$bersaglio")
  fdp=$(faults "$prog" -e --po "$dat" "$po")
  fip=$(faults "$prog" -c "$tradotto" "$bersaglioPo")
  cmp -s "$dat" "$bersaglio" || { echo "the insert did not give the data file back" >&2; exit 1; }
  echo "$nome: data area $area bytes, $puntatori pointers; data file $(wc -c <"$dat") bytes, document $(wc -c <"$txt") bytes, PO file $(wc -c <"$tradotto") bytes"
  awk -v v="$vuoto" -v c="$copia" -v d="$dump" -v i="$insert" -v dp="$dumpPo" -v ip="$insertPo" \
      -v cp="$copiaPo" -v cpd="$copiaPoDati" -v fv="$fv" -v fc="$fc" -v fd="$fd" -v fi="$fi" -v fdp="$fdp" -v fip="$fip" 'BEGIN {
    printf "  %-16s %9.2f ms            %6d page faults\n", "true", v / 1000, fv
    printf "  %-16s %9.2f ms            %6d page faults\n", "cp", c / 1000, fc
    printf "  %-16s %9.2f ms  %5.2fx cp  %6d page faults\n", "VL2dump -e", d / 1000, d / c, fd
    printf "  %-16s %9.2f ms  %5.2fx cp  %6d page faults\n", "VL2dump -c", i / 1000, i / c, fi
    printf "  %-16s %9.2f ms  %5.2fx cp  %6d page faults\n", "VL2dump -e --po", dp / 1000, dp / c, fdp
    printf "  %-16s %9.2f ms  %5.2fx cp  %6d page faults\n", "VL2dump -c .po", ip / 1000, ip / c, fip
    printf "  %-16s %9.2f ms\n", "cp .po", cp / 1000
    printf "  %-16s %9.2f ms\n", "cp .po .dat", cpd / 1000
    printf "  -e --po: %.2fx cp of its PO file; -c of the PO file: %.2fx cp of the PO file and the data file\n", dp / cp, ip / cpd
  }'
}

# A game of `n` data files of `area` bytes of data area and `puntatori`
# pointers each (every file with a seed of its own), in one folder.
cartella() {
  local n=$1 area=$2 puntatori=$3 giri=$(( runs / 6 > 3 ? runs / 6 : 3 ))
  local gioco="$work/gioco" i f
  local dati="$gioco/dati" doc="$gioco/documenti" copia="$gioco/copia"
  mkdir -p "$dati"
  for ((i = 1; i <= n; i++)); do "$genera" "$(printf '%s/scena%03d.dat' "$dati" "$i")" "$area" "$puntatori" "$i"; done
  "$prog" -e "$dati" "$doc" >/dev/null
  cp -r "$dati" "$copia"
  # The documents translated in part, for the checks of a translation: the
  # letters a and e swapped in the text, the elements left as they are.
  local tradotti="$gioco/tradotti"
  mkdir -p "$tradotti"
  for f in "$doc"/*.txt; do
    perl -pe 's/(<[^>]*>)|([ae])/defined $1 ? $1 : ($2 eq "a" ? "e" : "a")/ge' "$f" >"$tradotti/$(basename "$f")"
  done

  # The same work as single-file runs, as a batch file's loop does it.
  singoli_e() { for f in "$dati"/*.dat; do "$prog" -e "$f" "$doc/$(basename "$f" .dat).txt" || return; done; }
  singoli_c() { for f in "$doc"/*.txt; do "$prog" -c "$f" "$copia/$(basename "$f" .txt).dat" || return; done; }

  : >"$work/cpr" ; : >"$work/fe" ; : >"$work/se" ; : >"$work/fc" ; : >"$work/sc" ; : >"$work/fv" ; : >"$work/bv"
  for ((i = 0; i < giri; i++)); do
    rm -rf "$gioco/cp"
    tempo cp -r "$dati" "$gioco/cp" >>"$work/cpr"
    tempo "$prog" -e "$dati" "$doc" >>"$work/fe"
    tempo singoli_e >>"$work/se"
    tempo "$prog" -c "$doc" "$copia" >>"$work/fc"
    tempo singoli_c >>"$work/sc"
    tempo "$prog" -v "$tradotti" "$dati" >>"$work/fv"
    [ -z "$baseline" ] || tempo "$baseline" -v "$tradotti" "$dati" >>"$work/bv"
  done
  for f in "$dati"/*.dat; do
    cmp -s "$f" "$copia/$(basename "$f")" || { echo "the insert did not give $(basename "$f") back" >&2; exit 1; }
  done

  local cpr fe se fc sc fv bv=0
  fv=$(mediana <"$work/fv")
  [ -z "$baseline" ] || bv=$(mediana <"$work/bv")
  cpr=$(mediana <"$work/cpr")
  fe=$(mediana <"$work/fe")
  se=$(mediana <"$work/se")
  fc=$(mediana <"$work/fc")
  sc=$(mediana <"$work/sc")
  echo "folder: $n data files of $(wc -c <"$dati/scena001.dat") bytes (data area $area bytes, $puntatori pointers)," \
       "documents of about $(wc -c <"$doc/scena001.txt") bytes; median of $giri runs"
  awk -v n="$n" -v r="$cpr" -v fe="$fe" -v se="$se" -v fc="$fc" -v sc="$sc" -v fv="$fv" -v bv="$bv" 'BEGIN {
    printf "  %-22s %9.1f ms\n", "cp -r", r / 1000
    printf "  %-22s %9.1f ms  %5.2fx cp -r  %5.2fx the single runs\n", "VL2dump -e (folder)", fe / 1000, fe / r, fe / se
    printf "  %-22s %9.1f ms  %5.2fx cp -r\n", n " x VL2dump -e", se / 1000, se / r
    printf "  %-22s %9.1f ms  %5.2fx cp -r  %5.2fx the single runs\n", "VL2dump -c (folder)", fc / 1000, fc / r, fc / sc
    printf "  %-22s %9.1f ms  %5.2fx cp -r\n", n " x VL2dump -c", sc / 1000, sc / r
    printf "  %-22s %9.1f ms  %5.2fx cp -r  (documents translated in part)\n", "VL2dump -v (folder)", fv / 1000, fv / r
    if (bv > 0) printf "  %-22s %9.1f ms  this build: %.2fx\n", "baseline -v (folder)", bv / 1000, fv / bv
  }'
}

if [ ! -x /usr/bin/time ]; then
  echo "/usr/bin/time is missing (Debian: apt-get install time)" >&2
  exit 1
fi
echo "median of $runs runs each, taken in turns; $(nproc) cores; load:$(uptime | sed 's/.*load average://')"
confronta largest 524280 2048
confronta largest-6775 524280 6775
confronta most-pointers 524280 65536
cartella 200 16384 64
echo "load at the end:$(uptime | sed 's/.*load average://')"
