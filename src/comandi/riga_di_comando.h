#pragma once
// The command line: the switch, its two paths and the dump's options.
//
//   VL2dump -e [--utf8] [--po] origine.dat destinazione.txt [--utf8] [--po]
//   VL2dump -c [--larghezza N] [--righe M] documento.txt originale.dat [--larghezza N] [--righe M]
//   VL2dump -v [--larghezza N] [--righe M] documento.txt originale.dat [--larghezza N] [--righe M]
//              [--rapporto pagina.html]
//   VL2dump percorso            (one path: see comandi/cartelle.h)
//
// The paths of -e, -c and -v are two files or two folders (comandi/cartelle.h).
//
// The switch and the options are read without regard to letter case, as a
// Windows command line is. The options "--utf8" and that of a kind of
// document ("--po", tipi/tipi_documento.h) belong to -e only, right after it
// or after its two paths, each at most once (one kind); an
// argument that is one of them anywhere else (a path of -c or -v, a third
// path, an option given twice, or the only argument next to one path) is a
// usage error rather than a file name, so that "-e scena01.dat --utf8" never
// writes a file called "--utf8". A file of that name is still reached as
// ./--utf8. The option "--rapporto" belongs to -v only, with the page's name
// after it, before the two paths or after them, at most once; without a
// name, twice, or anywhere else it is a usage error likewise.
// "--larghezza" and "--righe", with their number, belong to -c and -v the
// same way; a value that is not a whole number from 1 to 999 is told
// (valoreSbagliato) before the usage text.

#include <string>

#include "comune/comando.h"
#include "dump/opzioni.h"
#include "revisione/revisione.h"

namespace vl2dump {

struct RigaDiComando {
  Comando comando = Comando::Uso;  // Uso: anything else, answered with the usage text
  const char* primo = nullptr;     // the first path (what is read; UnArgomento: the only one)
  const char* secondo = nullptr;   // the second path
  OpzioniDump opzioni;             // for Dump
  const char* rapporto = nullptr;  // for Verifica: the page for the team to write as well, if any
  OpzioniRevisione revisione;      // for Inserimento and Verifica
  std::string valoreSbagliato;     // Uso: an option of theirs with a bad value, as written ("--righe 0")
};

RigaDiComando leggiRigaDiComando(int argc, char** argv);

// The dump's option of a UTF-8 document as the command line writes it.
inline constexpr const char* OPZIONE_UTF8 = "--utf8";
inline constexpr const char* OPZIONE_RAPPORTO = "--rapporto";
// The checks' options of -c and -v, and the largest value they take.
inline constexpr const char* OPZIONE_LARGHEZZA = "--larghezza";
inline constexpr const char* OPZIONE_RIGHE = "--righe";
inline constexpr size_t MASSIMO_OPZIONE_RIQUADRO = 999;

}  // namespace vl2dump
