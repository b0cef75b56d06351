#!/usr/bin/env bash
# Builds the translators' archive with scripts/release.sh and checks what a
# translator gets: exactly the exe, the guide and the sample data file; the
# exe a 32-bit console program that needs only the DLLs every Windows has;
# the guide readable in Notepad (Windows-1252, CR LF line ends); the sample
# the one in esempi/. scripts/test.sh runs it before the Windows tests.
set -euo pipefail
cd "$(dirname "$0")/.."

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
errore() { echo "release: $*" >&2; exit 1; }

# The release script updates the package lists and installs the rest.
bash scripts/release.sh
export DEBIAN_FRONTEND=noninteractive
as_root apt-get -o DPkg::Lock::Timeout=600 install -y -qq unzip >/dev/null

versione=$(sed -n 's/^#define VL2DUMP_VERSIONE "\([^"]*\)"$/\1/p' src/comune/versione.h)
archivio="out/VL2dump-$versione-windows.zip"
[ -f "$archivio" ] || errore "$archivio was not made"

# --- the content list -------------------------------------------------------
elenco=$(unzip -Z1 "$archivio" | sort)
atteso=$(printf '%s\n' LEGGIMI.txt VL2dump.exe scena01.dat)
if [ "$elenco" != "$atteso" ]; then
  errore "$archivio holds"$'\n'"$elenco"$'\n'"instead of"$'\n'"$atteso"
fi
unzip -tq "$archivio" >/dev/null || errore "$archivio is damaged"

estratto=build-release/controllo
rm -rf "$estratto" && mkdir -p "$estratto"
unzip -q "$archivio" -d "$estratto"

# --- the exe ------------------------------------------------------------------
# It must run on a bare Windows: a 32-bit console program whose imports are
# system DLLs only (no libstdc++, libgcc or winpthread DLL).
exe="$estratto/VL2dump.exe"
# (objdump fails on a file that is no Windows program at all: the format is
# then empty, and reported as such.)
formato=$({ i686-w64-mingw32-objdump -f "$exe" 2>/dev/null || true; } | sed -n 's/.*file format //p')
[ "$formato" = pei-i386 ] || errore "VL2dump.exe is $formato, not pei-i386 (the 32-bit exe)"
intestazioni=$(i686-w64-mingw32-objdump -p "$exe")
[[ "$intestazioni" == *"(Windows CUI)"* ]] || errore "VL2dump.exe is not a console program"
mapfile -t dlls < <(awk '/DLL Name:/ {print $3}' <<<"$intestazioni")
[ "${#dlls[@]}" -gt 0 ] || errore "VL2dump.exe: no imports found (objdump's output changed?)"
for dll in "${dlls[@]}"; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | shell32.dll) ;;
    *) errore "VL2dump.exe imports $dll, not a system DLL" ;;
  esac
done
# The exe is the version the archive is named after: the banner it prints
# holds the same version string.
grep -aqF "dumper/inserter $versione" "$exe" || errore "VL2dump.exe does not present itself as version $versione"

# --- the guide ------------------------------------------------------------------
# Notepad opens it right only as Windows-1252 with CR LF line ends: no UTF-8
# sequence or BOM, a CR before every LF, no CR elsewhere, and a last line that
# ends too.
guida="$estratto/LEGGIMI.txt"
[ -s "$guida" ] || errore "LEGGIMI.txt is empty"
iconv -f WINDOWS-1252 -t UTF-8 "$guida" | iconv -f UTF-8 -t WINDOWS-1252 | cmp -s - "$guida" ||
  errore "LEGGIMI.txt does not decode as Windows-1252"
# Any byte pair can be Windows-1252 ("ì" then "”" looks like a UTF-8
# sequence), so the UTF-8 test is on what a UTF-8 copy would hold: the whole
# text valid as UTF-8, or the UTF-8 forms of the accented letters (C2 or C3
# and a continuation byte; "Ã" never occurs in Italian) or of the typographic
# marks (E2 80 xx: ’ “ ” … – —).
iconv -f UTF-8 -t UTF-8 "$guida" >/dev/null 2>&1 && errore "LEGGIMI.txt is valid UTF-8: a UTF-8 copy"
LC_ALL=C grep -qaP '\xC3[\x80-\xBF]|\xC2[\xA0-\xBF]|\xE2\x80[\x80-\xBF]' "$guida" &&
  errore "LEGGIMI.txt holds UTF-8 sequences"
[ "$(head -c3 "$guida" | od -An -tx1 | tr -d ' ')" != efbbbf ] || errore "LEGGIMI.txt starts with a UTF-8 BOM"
LC_ALL=C grep -qaP '(?<!\r)$' "$guida" && errore "LEGGIMI.txt has a line that does not end in CR LF"
LC_ALL=C grep -qaP '\r(?!$)' "$guida" && errore "LEGGIMI.txt has a CR that is not followed by LF"
[ "$(tail -c2 "$guida" | od -An -tx1 | tr -d ' ')" = 0d0a ] || errore "LEGGIMI.txt does not end with CR LF"
grep -qaF '@VERSIONE@' "$guida" && errore "LEGGIMI.txt still holds @VERSIONE@"
head -n1 "$guida" | grep -qaF "VL2dump $versione" || errore "LEGGIMI.txt's title does not name version $versione"
# The letters that show whether the conversion happened, as Windows-1252.
LC_ALL=C grep -qa $'perch\xE9' "$guida" || errore "LEGGIMI.txt lacks its accented letters as Windows-1252"

# --- the sample -----------------------------------------------------------------
cmp -s esempi/scena01.dat "$estratto/scena01.dat" || errore "scena01.dat differs from esempi/scena01.dat"

echo "release: $archivio ($(stat -c %s "$archivio") byte) holds $(paste -sd' ' <<<"$elenco")"
echo "release: VL2dump.exe ($formato, console) imports ${dlls[*]}; LEGGIMI.txt is Windows-1252 with CR LF"
