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
};

struct [[nodiscard]] Risultato {
  Esito esito = Esito::Ok;
  std::string file;  // the path the message names, as given on the command line
  unsigned long conteggio = 0;  // Rifiutato: the errors found

  Risultato() = default;
  Risultato(Esito e) : esito(e) {}  // NOLINT: an outcome is a result that names no file
  Risultato(Esito e, std::string f, unsigned long n = 0) : esito(e), file(std::move(f)), conteggio(n) {}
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
