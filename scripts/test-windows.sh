#!/usr/bin/env bash
# The Windows program: installs the mingw-w64 cross compilers and wine
# (Debian), cross-builds VL2dump.exe, checks that it needs only system DLLs,
# and runs the end-to-end tests against it under wine. scripts/test.sh calls
# this after the Linux build: the tests are the Linux test binary in build/,
# which starts the exe through wine (VL2DUMP_PROGRAMMA, VL2DUMP_LANCIATORE)
# and expects the Windows console bytes (VL2DUMP_WINDOWS=1).
#
# Which exe the tests run against: the 32-bit build/win32/VL2dump.exe, the one
# translators get, whenever this machine can run it. Running it needs wine's
# 32-bit loader, and that needs a kernel that executes 32-bit programs; where
# the kernel has no 32-bit support (ia32 emulation off), the tests run against
# build/win64/VL2dump.exe instead: the same sources built for 64-bit Windows,
# run by wine64. The choice is probed, never assumed, and printed.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
secondi() { echo "$((SECONDS - $1)) s"; }
inizio=$SECONDS

# --- packages -------------------------------------------------------------
# wine32:i386 is the 32-bit loader; wine64 alone cannot run a 32-bit exe and
# reports status 0 whatever it returned. (A postinst error of an i386 image
# library can show here; it is harmless and apt-get still succeeds.)
t=$SECONDS
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then as_root dpkg --add-architecture i386; fi
as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 wine32:i386 >/dev/null
echo "windows: packages ready in $(secondi "$t")"

# --- cross builds ---------------------------------------------------------
t=$SECONDS
cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
cmake --build build/win32 -j"$(nproc)"
cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake >/dev/null
cmake --build build/win64 -j"$(nproc)"
echo "windows: cross builds in $(secondi "$t")"

# The exe must run on a bare Windows: a 32-bit console program whose imports
# are system DLLs only (no libstdc++, libgcc or winpthread DLL).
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
controllaImport build/win32/VL2dump.exe i686-w64-mingw32-objdump pei-i386
controllaImport build/win64/VL2dump.exe x86_64-w64-mingw32-objdump pei-x86-64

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
# wine has no preloader: its loader is not position-independent, sits at
# 0x7d000000 and claims the page Windows keeps at 0x7ffe0000 (the shared user
# data) only after the C library has set up its heap, and with randomisation
# the kernel starts that heap (brk) anywhere in the GiB above the loader. About
# one start in several thousand the heap covers the page and wine gives up
# ("failed to map the shared user data", status 1, the exe never runs); these
# tests start wine over a thousand times. Without randomisation the heap
# starts right after the loader, tens of MB below the page. Where the kernel
# refuses that personality, wine runs as it is.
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
fermaWine() { wineserver -k >/dev/null 2>&1 || true; wineserver -w >/dev/null 2>&1 || true; }
trap fermaWine EXIT
# One persistent server and a prefix made once, before any test: otherwise
# every run pays the start and the tests can hang waiting for it.
t=$SECONDS
wineserver -p >/dev/null 2>&1 || true  # a server left running is as good
"${fisso[@]}" /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 </dev/null || { echo "windows: wineboot failed" >&2; exit 1; }
echo "windows: wine started in $(secondi "$t")"

# Runs a probe (no data file there: status 2 and the message, CR LF) with an
# exe and a launcher; true only when the exe really ran. Status alone proves
# nothing: wine64 handed a 32-bit exe says status 1 or 0 without running it.
prova() {  # exe launcher...
  local stato=0 exe=$1
  shift
  (cd build && timeout 120 "$@" "$exe" -e manca.dat manca.txt </dev/null >prova-windows.out 2>prova-windows.err) || stato=$?
  [ "$stato" = 2 ] && printf 'Impossibile aprire manca.dat: il file non esiste\r\n' | cmp -s - build/prova-windows.out
}
if prova "$PWD/build/win32/VL2dump.exe" "${fisso[@]}" wine; then
  programma="$PWD/build/win32/VL2dump.exe"
  lanciatore=("${fisso[@]}" wine)
  echo "windows: the tests run against the 32-bit exe (wine)"
elif prova "$PWD/build/win64/VL2dump.exe" "${fisso[@]}" /usr/lib/wine/wine64; then
  programma="$PWD/build/win64/VL2dump.exe"
  lanciatore=("${fisso[@]}" /usr/lib/wine/wine64)
  echo "windows: this machine cannot run 32-bit programs (wine's 32-bit loader does not start);"
  echo "windows: the tests run against the same sources built for 64-bit Windows (wine64)"
else
  echo "windows: wine runs neither exe; the last probe's standard error:" >&2
  cat build/prova-windows.err >&2
  exit 1
fi

# --- the exe against the Linux program --------------------------------------
# The sample data file dumped by both gives the same document and log; each
# document inserted by the other program gives the data file back.
t=$SECONDS
confronto="$PWD/build/confronto-windows"
rm -rf "$confronto" && mkdir -p "$confronto/linux" "$confronto/windows"
for lato in linux windows; do
  cp esempi/scena01.dat "$confronto/$lato/scena01.dat"
  if [ "$lato" = linux ]; then build/VL2dump -e "$confronto/$lato/scena01.dat" "$confronto/$lato/scena01.txt" >/dev/null
  else "${lanciatore[@]}" "$programma" -e "$confronto/$lato/scena01.dat" "$confronto/$lato/scena01.txt" </dev/null >/dev/null; fi
done
cmp "$confronto/linux/scena01.txt" "$confronto/windows/scena01.txt"
cmp "$confronto/linux/scena01.dat.log" "$confronto/windows/scena01.dat.log"
"${lanciatore[@]}" "$programma" -c "$confronto/linux/scena01.txt" "$confronto/linux/scena01.dat" </dev/null >/dev/null
build/VL2dump -c "$confronto/windows/scena01.txt" "$confronto/windows/scena01.dat" >/dev/null
cmp esempi/scena01.dat "$confronto/linux/scena01.dat"
cmp esempi/scena01.dat "$confronto/windows/scena01.dat"
echo "windows: the exe and the Linux program write the same document, log and data file"

# --- the end-to-end tests against the exe ------------------------------------
VL2DUMP_WINDOWS=1 VL2DUMP_PROGRAMMA="$programma" VL2DUMP_LANCIATORE="$(citato "${lanciatore[@]}")" \
  ctest --test-dir build --output-on-failure --timeout 900 -j"$(nproc)"
echo "windows: comparison and tests against the exe in $(secondi "$t")"
echo "windows: the Windows part took $(secondi "$inizio") in all"
