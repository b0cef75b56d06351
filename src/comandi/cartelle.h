#pragma once
// The whole game in one run, and the program started from Explorer.
//
//   VL2dump -e cartella_dati cartella_documenti
//   VL2dump -c cartella_documenti cartella_dati
//   VL2dump -v cartella_documenti cartella_dati
//   VL2dump percorso
//
// With two folders, -e dumps every data file (".dat") of the first folder,
// not of its subfolders, into the document of the same base name in the
// second folder (made when it does not exist), each with its log beside its
// data file; -v checks every document of the first folder against the data
// file of the same base name in the second; -c does the same checks and,
// only when no document has an error and no file is missing or unreadable,
// replaces each data file in one step. Names are compared without regard to
// letter case, as Windows compares them. The files are done one after the
// other through the same front ends as a single file (comandi.h), each with
// one progress line; a table of the figures of every file and a last line
// close the run. Memory holds one file at a time, and of the others only
// their figures: the insert's second step reads each file again (and writes
// it only when it is still the file the first step checked).
//
// One path and no switch is what Explorer hands over when something is
// dropped on the exe: a data file is dumped to the document of the same name
// beside it (never over an existing file), a document is checked against the
// data file of the same name beside it, and a folder is checked as its own
// documents against its own data files, writing nothing.

#include <string>

#include "comandi/riga_di_comando.h"
#include "comune/esito.h"
#include "dump/opzioni.h"
#include "revisione/revisione.h"

namespace vl2dump {

class Console;
struct Rapporto;

// -e, -c or -v of the command line: two files, as ever (comandi.h), or two
// folders. A folder next to a path that is none is a usage error.
Risultato comandoFileOCartelle(const RigaDiComando& riga, Console& console);

// The folder run of `comando` on two folders, in the order of the command
// line (-e: the data files' folder first). The same folder twice is refused
// for -e and -c, which write, and taken for -v: the documents beside their
// data files.
Risultato comandoCartelle(Comando comando, const std::string& primo, const std::string& secondo,
                          const OpzioniDump& opzioni, Console& console, Rapporto* rapporto = nullptr,
                          const OpzioniRevisione& revisione = {});

// The one-argument forms (trascinato.cpp); anything they do not take gets
// the usage text.
Risultato comandoUnArgomento(const char* percorso, Console& console);

// The extension of the documents a dump writes when the command line does
// not name them (a folder run, a data file dropped on the exe): that of the
// kind the dump's options choose.
const char* estensioneDocumento(const OpzioniDump& opzioni);

// Whether a file name is that of a document a folder run of -c or -v reads:
// the extension of a kind of document, whatever the letter case. A data file
// with two is an error that names both.
bool nomeDocumento(const std::string& nome);

// The path of the file called `nome` in the folder `cartella`, found as
// Windows finds it, without regard to letter case: the name the folder
// holds, or `nome` itself when it holds none of that name.
std::string fileNellaCartella(const std::string& cartella, const std::string& nome);

// The extension a data file has.
inline constexpr const char* ESTENSIONE_DATI = ".dat";

}  // namespace vl2dump
