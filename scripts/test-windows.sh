#!/usr/bin/env bash
# The Windows program: installs the mingw-w64 cross compilers and wine
# (Debian), takes the 32-bit VL2dump.exe of the release archive (the exe
# translators download, built by scripts/release.sh), cross-builds the same
# sources for 64-bit Windows, checks that both need only system DLLs, and runs
# the end-to-end tests against them under wine. scripts/test.sh calls this
# after the Linux build: the tests are the Linux test binary in build/, which
# starts the exe through wine (VL2DUMP_PROGRAMMA, VL2DUMP_LANCIATORE) and
# expects the Windows console bytes (VL2DUMP_WINDOWS=1).
#
# Which runs where: every test runs against the 32-bit release exe, and the
# tests of the console, the paths and the folder runs (VL2DUMP_TEST_64, a
# ctest regular expression) again against the 64-bit exe, which no translator
# gets and whose sources are the same. How wine runs the 32-bit exe is probed,
# never assumed, and printed: directly (wine32) where the kernel executes
# 32-bit code, otherwise through qemu-i386's user-mode emulation (see "wine
# through qemu" below). A machine where neither runs it fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
secondi() { echo "$((SECONDS - $1)) s"; }
inizio=$SECONDS

# --- packages -------------------------------------------------------------
# wine32:i386 is the 32-bit loader; wine64 alone cannot run a 32-bit exe and
# reports status 0 whatever it returned. wine32-preloader:i386 and qemu-user
# run that loader on a kernel without 32-bit support (no binfmt_misc
# registration, so qemu-user-binfmt stays out). (A postinst error of an i386
# image library can show here; it is harmless and apt-get still succeeds.)
t=$SECONDS
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then as_root dpkg --add-architecture i386; fi
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 wine32-preloader:i386 qemu-user \
  unzip >/dev/null
echo "windows: packages ready in $(secondi "$t")"

# --- the exes ---------------------------------------------------------------
# The release archive, made again (an incremental build: nothing to compile
# when scripts/controlla-release.sh has just made it), and its exe taken out
# of it, so the tests run the very bytes translators download.
t=$SECONDS
bash scripts/release.sh >/dev/null
versione=$(sed -n 's/^#define VL2DUMP_VERSIONE "\([^"]*\)"$/\1/p' src/comune/versione.h)
rm -rf build/win-release && mkdir -p build/win-release
unzip -q "out/VL2dump-$versione-windows.zip" VL2dump.exe -d build/win-release
exe32="$PWD/build/win-release/VL2dump.exe"
cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build build/win64 -j"$(nproc)"
exe64="$PWD/build/win64/VL2dump.exe"
echo "windows: release archive and 64-bit build in $(secondi "$t")"

# The exe must run on a bare Windows: a console program whose imports are
# system DLLs only (no libstdc++, libgcc or winpthread DLL).
controllaImport() {  # exe objdump expected-format
  local formato intestazioni dll
  formato=$("$2" -f "$1" | sed -n 's/.*file format //p')
  intestazioni=$("$2" -p "$1")
  [ "$formato" = "$3" ] || { echo "windows: $1 is $formato, not $3" >&2; return 1; }
  [[ "$intestazioni" == *"(Windows CUI)"* ]] || { echo "windows: $1 is not a console program" >&2; return 1; }
  local -a dlls
  mapfile -t dlls < <(awk '/DLL Name:/ {print $3}' <<<"$intestazioni")
  for dll in "${dlls[@]}"; do
    case "${dll,,}" in
      kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | shell32.dll) ;;
      *) echo "windows: $1 imports $dll, not a system DLL" >&2; return 1 ;;
    esac
  done
  echo "windows: $1 ($formato, console) imports ${dlls[*]}"
}
controllaImport "$exe32" i686-w64-mingw32-objdump pei-i386
controllaImport "$exe64" x86_64-w64-mingw32-objdump pei-x86-64

# --- wine -----------------------------------------------------------------
# A private prefix (absolute path), no display, no Mono or Gecko install
# prompts; file names and arguments are UTF-8 on the Linux side. No debug
# chatter, but wine's own errors are kept: a wine that cannot start says why
# on standard error (and exits with status 1 before the exe runs), where the
# tests see it and show it.
export WINEPREFIX="$PWD/build/wineprefix"
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset LC_ALL DISPLAY WAYLAND_DISPLAY
# Every wine process runs without address randomisation (setarch -R). Debian's
# wine64 loader is not position-independent, sits at 0x7d000000 and claims the
# page Windows keeps at 0x7ffe0000 (the shared user data) only after the C
# library has set up its heap, and with randomisation the kernel starts that
# heap (brk) anywhere in the GiB above the loader. About one start in several
# thousand the heap covers the page and wine gives up ("failed to map the
# shared user data", status 1, the exe never runs); these tests start wine
# over a thousand times. Without randomisation the heap starts right after the
# loader, tens of MB below the page. Where the kernel refuses that personality,
# wine runs as it is.
if setarch "$(uname -m)" -R true >/dev/null 2>&1; then
  fisso=(setarch "$(uname -m)" -R)
else
  fisso=()
  echo "windows: the kernel refuses setarch -R; wine runs with address randomisation and may now and then fail to start"
fi
# A command as one string the tests' runner splits back into its words
# (VL2DUMP_LANCIATORE): every word in single quotes, so a path may hold spaces.
citato() {
  local parola riga="" apice="'" sostituto="'\\''"
  for parola in "$@"; do riga+="'${parola//"$apice"/"$sostituto"}' "; done
  printf '%s' "${riga% }"
}
fermaWine() { /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true; /usr/lib/wine/wineserver -w >/dev/null 2>&1 || true; }
trap fermaWine EXIT

# Runs a probe (no data file there: status 2 and the message, CR LF) with an
# exe and a launcher; true only when the exe really ran. Status alone proves
# nothing: wine64 handed a 32-bit exe says status 1 or 0 without running it.
prova() {  # exe launcher...
  local stato=0 exe=$1
  shift
  (cd build && timeout 300 "$@" "$exe" -e manca.dat manca.txt </dev/null >prova-windows.out 2>prova-windows.err) || stato=$?
  [ "$stato" = 2 ] && printf 'Impossibile aprire manca.dat: il file non esiste\r\n' | cmp -s - build/prova-windows.out
}
# Makes the prefix (once; later runs update it) and starts one persistent
# server before any test: otherwise every run pays the start and the tests
# can hang waiting for it. The 32-bit half of the set-up fills syswow64.
avviaWine() {  # wine64-loader
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true  # a server left running is as good
  "${fisso[@]}" "$1" wineboot -i >/dev/null 2>&1 </dev/null || { echo "windows: wineboot failed" >&2; exit 1; }
  /usr/lib/wine/wineserver -p >/dev/null 2>&1 || true
}

# wine through qemu. On a kernel that refuses 32-bit code (no IA-32
# emulation) wine's 32-bit loader cannot start, but qemu-i386 can run it as
# an ordinary 64-bit process. wine64 runs natively and, for a 32-bit exe,
# starts the loader it finds next to its own executable; so a folder of our
# own, build/wine-qemu, holds a copy of wine64 (a copy: a link would be
# followed back to /usr/lib/wine), a link to the server, and in place of the
# 32-bit loader and its preloader two scripts that run Debian's through
# qemu-i386 (the preloader is handed the loader's path first, which it drops).
# The links beside them lead the copied wine64 to its libraries and data,
# which it looks for relative to itself.
preparaQemu() {
  local w="$PWD/build/wine-qemu"
  rm -rf "$w" && mkdir -p "$w/lib/wine" "$w/share"
  cp /usr/lib/wine/wine64 "$w/lib/wine/wine64"
  ln -s /usr/lib/wine/wineserver "$w/lib/wine/wineserver"
  printf '#!/bin/sh\nexec qemu-i386 /usr/lib/wine/wine-preloader /usr/lib/wine/wine "$@"\n' >"$w/lib/wine/wine"
  printf '#!/bin/sh\nshift\nexec qemu-i386 /usr/lib/wine/wine-preloader /usr/lib/wine/wine "$@"\n' \
    >"$w/lib/wine/wine-preloader"
  chmod +x "$w/lib/wine/wine" "$w/lib/wine/wine-preloader"
  ln -s /usr/lib/x86_64-linux-gnu "$w/lib/x86_64-linux-gnu"
  ln -s /usr/lib/i386-linux-gnu "$w/lib/i386-linux-gnu"
  ln -s /usr/share/wine "$w/share/wine"
  echo "$w/lib/wine/wine64"
}

t=$SECONDS
# Whether this kernel executes 32-bit programs: wine's 32-bit loader, asked
# its version, either answers or cannot even be started.
if "${fisso[@]}" /usr/lib/wine/wine --version >/dev/null 2>&1 </dev/null; then
  avviaWine /usr/lib/wine/wine64
  lanciatore32=("${fisso[@]}" wine)
  lanciatore64=("${fisso[@]}" /usr/lib/wine/wine64)
  come="directly (wine32: this kernel runs 32-bit code)"
else
  # A prefix of its own, made by the copied wine64: its 32-bit half runs
  # through qemu and fills syswow64 (about 20 s). A prefix that plain wine64
  # made has none, and a later wineboot would not fill it.
  export WINEPREFIX="$PWD/build/wineprefix-qemu"
  mkdir -p "$WINEPREFIX"
  wine64qemu=$(preparaQemu)
  # Under qemu every 32-bit start finds the address wine's ntdll prefers
  # taken, loads it elsewhere and says so on standard error ("err:module:
  # relocate_ntdll ... expect trouble"; the run is sound). That one channel of
  # errors is left out, so the exe's standard error is its own again.
  export WINEDEBUG=-all,err+all,err-module
  avviaWine "$wine64qemu"
  lanciatore32=("${fisso[@]}" "$wine64qemu")
  lanciatore64=("${fisso[@]}" "$wine64qemu")
  come="through qemu-i386 (this kernel refuses 32-bit code: wine64 starts wine's 32-bit loader under user-mode emulation)"
fi
if ! prova "$exe32" "${lanciatore32[@]}"; then
  echo "windows: wine does not run the 32-bit exe $come; the probe's standard error:" >&2
  cat build/prova-windows.err >&2
  exit 1
fi
prova "$exe64" "${lanciatore64[@]}" || {
  echo "windows: wine64 does not run the 64-bit exe; its standard error:" >&2
  cat build/prova-windows.err >&2
  exit 1
}
echo "windows: wine ready in $(secondi "$t"); the 32-bit exe runs $come"

# --- each exe against the Linux program --------------------------------------
# The sample data file dumped by both gives the same document and log; each
# document inserted by the other program gives the data file back.
confronta() {  # exe launcher...
  local exe=$1 confronto="$PWD/build/confronto-windows" lato
  shift
  rm -rf "$confronto" && mkdir -p "$confronto/linux" "$confronto/windows"
  for lato in linux windows; do
    cp esempi/scena01.dat "$confronto/$lato/scena01.dat"
    if [ "$lato" = linux ]; then build/VL2dump -e "$confronto/$lato/scena01.dat" "$confronto/$lato/scena01.txt" >/dev/null
    else "$@" "$exe" -e "$confronto/$lato/scena01.dat" "$confronto/$lato/scena01.txt" </dev/null >/dev/null; fi
  done
  cmp "$confronto/linux/scena01.txt" "$confronto/windows/scena01.txt"
  cmp "$confronto/linux/scena01.dat.log" "$confronto/windows/scena01.dat.log"
  "$@" "$exe" -c "$confronto/linux/scena01.txt" "$confronto/linux/scena01.dat" </dev/null >/dev/null
  build/VL2dump -c "$confronto/windows/scena01.txt" "$confronto/windows/scena01.dat" >/dev/null
  cmp esempi/scena01.dat "$confronto/linux/scena01.dat"
  cmp esempi/scena01.dat "$confronto/windows/scena01.dat"
  echo "windows: $exe and the Linux program write the same document, log and data file"
}
confronta "$exe32" "${lanciatore32[@]}"
confronta "$exe64" "${lanciatore64[@]}"

# --- the end-to-end tests against each exe -----------------------------------
# ctest prints its own count and time; the line after it names the exe, how
# it ran, how many tests and how long they took.
suite() {  # name exe filter round-trip-cases launcher...
  local nome=$1 exe=$2 filtro=$3 casi=$4 t=$SECONDS n
  shift 4
  local -a scelta=()
  [ -n "$filtro" ] && scelta=(-R "$filtro")
  n=$(ctest --test-dir build -N "${scelta[@]}" | sed -n 's/^Total Tests: //p')
  VL2DUMP_WINDOWS=1 VL2DUMP_PROGRAMMA="$exe" VL2DUMP_LANCIATORE="$(citato "$@")" VL2DUMP_CASI_ANDATA_RITORNO="$casi" \
    ctest --test-dir build --output-on-failure --timeout 900 -j"$(nproc)" "${scelta[@]}"
  echo "windows: $nome: $n tests against $exe ($(citato "$@")) passed in $(secondi "$t")"
}
# Against the 64-bit exe, the tests whose subject is the system rather than
# the format: the console bytes, paths and names, folder runs, the checks of
# what a file is, the sample and the faults. The format's own tests (dump,
# insert, check, PO) run the same code on both and run against the 32-bit exe.
filtro64=${VL2DUMP_TEST_64-'^(Platform|Runner|Cartelle|Salvaguardie|Letture|Invocazioni|DumpUtf8|Esempio|Guasti|RoundTripRun|Rapporto|RapportoCartella)\.'}
# VL2DUMP_TEST_32 narrows the 32-bit run (a ctest regular expression) while
# working on one part; unset, every test runs.
# The round trip through the program starts the exe three times a case: under
# qemu a start costs about a second, so the 32-bit run takes the first 40 of
# its generated data files, and the 64-bit run, native, all 300 (empty: the
# test's own number).
suite "32-bit release exe, $come" "$exe32" "${VL2DUMP_TEST_32-}" 40 "${lanciatore32[@]}"
suite "64-bit exe, wine64" "$exe64" "$filtro64" "" "${lanciatore64[@]}"
echo "windows: the Windows part took $(secondi "$inizio") in all"
