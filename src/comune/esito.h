#pragma once
// How an operation ended, and what the program then says and exits with.
//
// Every operation of the library returns a Risultato: the outcome and the
// file it concerns. The one table in esito.cpp turns it into the console text
// that main prints and the process exit status, so that main, the check run
// and the tests all read the same messages from one place.

#include <string>
#include <string_view>

#include "piattaforma/cause.h"
#include "comune/comando.h"

namespace vl2dump {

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
  UsoNonEsiste,            // one argument that names nothing there: why, then the usage text
  UsoValoreOpzione,        // --larghezza or --righe with a bad value (file: the option and its value): why, then the usage text
  UsoTipoSconosciuto,      // one argument, a file neither .dat, .txt nor .po: why, then the usage text
  Rifiutato,               // -c: the document has errors (on the console); the data file was left unchanged
  Verificato,              // -v: the document would insert cleanly (its report is on the console)
  ConProblemi,             // -v: the document has problems (its report is on the console)
  Riscrittura,             // -c: the data file could not be replaced (it is as it was)
  DocumentoSuDati,         // -e: the document is the data file itself (file: the data file, altro: the document)
  DocumentoSuLog,          // -e: the document is the data file's log (file: the log, altro: the document)
  StessoFile,              // -c, -v: the document and the data file are one file (file: document, altro: data file)
  SembraDocumento,         // the file given as the data file is a dump document: arguments swapped
  SembraDati,              // -c, -v: the file given as the document is a data file: arguments swapped
  SembraPo,                // the file given as the data file is a PO file: arguments swapped
  PoModificato,            // -e --po: the PO file exists and is not this export (file: the PO file, altro: the data file)
  PoSenzaOpzione,          // -e without --po: the destination is a PO file (file: the PO file, altro: the data file)
  DocumentoModificato,     // -e: the document exists and is not this dump (file: the document, altro: the data file)
  AltroFileEsistente,      // -e: the destination is neither a document nor a PO file (file: it, altro: the data file)
  LogEsistente,            // -e: the log's place holds a file that is no log (file: the log, altro: the data file)
  // The same two refusals in a folder dump, where the next step is another
  // folder rather than another file name.
  DocumentoModificatoInCartella,
  PoModificatoInCartella,
  // Folder runs and the one-argument forms (comandi/cartelle.h).
  CartellaEFile,           // a folder and a path that is none (file: the folder, altro: the other path)
  StessaCartella,          // -e, -c: one folder given twice (file, altro: the two paths)
  SembraCartellaDocumenti, // the folder given for the data files holds documents and no data file
  SembraCartellaDati,      // -c, -v: the folder given for the documents holds data files and no document
  CartellaSenzaDati,       // no data file in the folder given for them (nor a document, unless it is the documents' own)
  CartellaSenzaDocumenti,  // -c, -v: no document in the folder given for them (likewise)
  CreazioneCartella,       // -e: the folder of the documents could not be made
  CartellaRiuscita,        // a folder run did every file (its report and its last line are on the console)
  CartellaConErrori,       // a folder run: documents with errors, no file problem (all on the console)
  CartellaNonRiuscita,     // a folder run: a file problem (all on the console)
  DocumentoEsistente,      // one argument, a data file: its document exists (file: the data file, altro: the document)
  DatiAccantoMancanti,     // one argument, a document: no data file beside it (file: the data file, altro: the document)
  RapportoEsistente,       // -v --rapporto: the page's place holds a file that is no page of ours (file: it, altro: what is checked)
  ScritturaRapporto,       // -v --rapporto: the page could not be written (file: the page)
};

struct [[nodiscard]] Risultato {
  Esito esito = Esito::Ok;
  std::string file;   // the path the message names, as given on the command line
  std::string altro;  // the second path of the messages that name two
  Causa causa;        // why the system refused `file`, when it did
  Comando comando = Comando::Uso;  // the run, for the messages that show its argument order
  unsigned long conteggio = 0;  // Rifiutato: the errors found

  Risultato() = default;
  Risultato(Esito e) : esito(e) {}  // NOLINT: an outcome is a result that names no file
  Risultato(Esito e, std::string f, Causa c = {}) : esito(e), file(std::move(f)), causa(std::move(c)) {}
  bool ok() const { return esito == Esito::Ok; }
};

// The process exit status of an outcome: 0, 1 or 2.
int statoUscita(Esito e);

// The console text main prints for a result (empty when the operation has
// already said everything), line feeds as "\n", UTF-8 (see Console).
std::string messaggio(const Risultato& r);

// A reason as the messages give it after a path: ": " and its text, or
// nothing when there is none.
std::string testoMotivo(const Causa& c);

}  // namespace vl2dump
