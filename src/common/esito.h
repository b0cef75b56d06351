#pragma once
// How an operation ended, and what the program then says and exits with.
//
// Every operation of the library returns a Risultato: the outcome and the
// file it concerns. The one table in esito.cpp turns it into the console text
// that main prints and the process exit status, so that main, the check run
// and the tests all read the same messages from one place.

#include <string>
#include <string_view>

// The outcome of an operation. The numbers of the first ones are the result
// codes the console shows in "%d Impossibile scrivere il file %s".
enum class [[nodiscard]] Esito : int {
  Ok = 0,                  // "... - Operazione riuscita"
  Memoria = -1,            // "Errore nell'allocazione della memoria"
  Fermato = 1,             // the document cannot be inserted; the reasons are already on the console
  Lettura = 2,             // "Impossibile leggere il file %s"
  Versione = 3,            // "Il file %s non è un dump di questa versione"
  ScritturaDocumento = 4,  // the dump document could not be written
  ScritturaLog = 5,        // the log could not be written
  Apertura,                // "Impossibile aprire %s": a file named on the command line does not open
  Uso,                     // the usage text: wrong arguments
  Rifiutato,               // -c: the document has errors (on the console); the data file was left unchanged
  Verificato,              // -v: the document would insert cleanly (its report is on the console)
  ConProblemi,             // -v: the document has problems (its report is on the console)
  Riscrittura,             // -c: the data file could not be replaced (it is as it was)
  DocumentoSuDati,         // -e: the document is the data file itself (file: the data file, altro: the document)
  DocumentoSuLog,          // -e: the document is the data file's log (file: the log, altro: the document)
  StessoFile,              // -c, -v: the document and the data file are one file (file: document, altro: data file)
  SembraDocumento,         // the file given as the data file is a dump document: arguments swapped
  SembraDati,              // -c, -v: the file given as the document is a data file: arguments swapped
  DocumentoModificato,     // -e: the document exists and is not this dump (file: the document, altro: the data file)
};

// Why the system refused a file: the reason a message gives after the path.
enum class Motivo {
  Nessuno,           // no reason to give (the outcome says it all)
  NonEsiste,         // the file does not exist
  CartellaMancante,  // the folder that should hold the file does not exist
  Cartella,          // the path is a folder
  NonFile,           // the path is neither a file nor a folder (a device)
  Permessi,          // the file may not be read (or opened at all)
  CartellaProtetta,  // no new file may be made in the file's folder
  SolaLettura,       // the file is read-only
  DiscoSolaLettura,  // the disk holding the file is read-only
  DiscoPieno,        // the disk is full (or the user's quota is used up)
  InUso,             // another program holds the file open (Windows)
  Cambiato,          // another program replaced, changed or removed the file meanwhile
  Altro,             // anything else: the system's own text follows
};

// A reason, with the system's text when no reason of the list fits.
struct Causa {
  Motivo motivo = Motivo::Nessuno;
  std::string sistema;  // UTF-8; only for Motivo::Altro

  Causa() = default;
  Causa(Motivo m, std::string s = {}) : motivo(m), sistema(std::move(s)) {}  // NOLINT: a reason is a cause
  explicit operator bool() const { return motivo != Motivo::Nessuno; }
};

struct [[nodiscard]] Risultato {
  Esito esito = Esito::Ok;
  std::string file;   // the path the message names, as given on the command line
  std::string altro;  // the second path of the messages that name two
  Causa causa;        // why the system refused `file`, when it did
  char comando = 0;   // 'e', 'c' or 'v': the run, for the messages that show its argument order
  unsigned long conteggio = 0;  // Rifiutato: the errors found

  Risultato() = default;
  Risultato(Esito e) : esito(e) {}  // NOLINT: an outcome is a result that names no file
  Risultato(Esito e, std::string f, Causa c = {}) : esito(e), file(std::move(f)), causa(std::move(c)) {}
  bool ok() const { return esito == Esito::Ok; }
};

// The process exit status of an outcome: 0, 1 or 2.
int statoUscita(Esito e);

// The console text main prints for a result (empty when the operation has
// already said everything), line feeds as "\n", the "è" as the console shows
// it and the path as the console shows it (see piattaforma::perConsole).
std::string messaggio(const Risultato& r);

// A fixed text for the console: its UTF-8 "è" as the console's.
std::string perConsole(std::string_view testo);
