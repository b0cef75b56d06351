#pragma once
// The three runs of the program, each a front end that takes the paths of the
// command line, opens what it needs, runs its operation and returns the
// result for main to report.

#include <memory>
#include <optional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "comune/esito.h"
#include "dump/opzioni.h"
#include "piattaforma/file.h"
#include "piattaforma/sostituzione.h"
#include "revisione/revisione.h"
#include "verifica/esame.h"

namespace vl2dump {

class Console;
struct Rapporto;
struct FileDelRapporto;

// A command's run, `corsa`: running out of memory anywhere in it (a
// std::bad_alloc, or a length_error of a string or list too long to hold)
// ends it with Esito::Memoria. The one place out of memory is caught.
template <class Corsa>
Risultato senzaMemoriaEsaurita(Corsa corsa) {
  try {
    return corsa();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  return Esito::Memoria;
}
struct EsameDelFile;

// What a folder run (cartelle.h) keeps of one file's run besides its result:
// the figures of the file's row in its table.
struct CifreFile {
  unsigned long stanze = 0;      // of the document (-c, -v), of the data file (-e)
  unsigned long modificate = 0;  // stanzas whose text differs from the data file's: the translation's progress
  unsigned long errori = 0, avvisi = 0;  // the document's problems
  unsigned long comandiCambiati = 0;     // commands changed or added, written as the document has them
  bool po = false;                       // a PO file, whose entries are counted:
  unsigned long tradotte = 0, daRivedere = 0, daTradurre = 0;  // translated, fuzzy, untranslated
  bool lette = false;  // the figures above were taken (the run got that far)
  bool rivisto = false;       // the checks of the translation were made:
  ContiRevisione revisione;   // their figures

  // Adds another file's figures, for the totals of a folder run.
  void aggiungi(const CifreFile& altro);
};

// The figures of a document's check.
CifreFile cifreDi(const EsameDelFile& v);

// A file's row of the page for the team, from its figures: its texts
// (translated, fuzzy, as in the original) as the checks of the translation
// count them; a file they did not check (it has errors) its entries, for a
// PO file, or its stanzas (with text changed, as in the data file).
FileDelRapporto fileDelRapporto(const std::string& nome, const CifreFile& c, const char* nota = "");
// What the checks of the translation give the page: the limits of each kind
// of box and where they come from, and the texts that do not fit of the
// files named in `nomi` (all of them when empty).
void aggiungiRevisione(Rapporto& r, const Revisione& revisione, const std::vector<std::string>& nomi = {});

// A folder run's check of one file (-v, or the first step of -c), whose
// problem lines wait until every file is checked: the checks of the
// translation learn the game's box from every data file and compare the
// translations across files. What the file's run prints besides goes to its
// console as usual; its problems stay here.
struct InSospeso {
  ProblemiDelFile problemi;                   // its problems, without those checks' warnings
  std::optional<IngressoRevisione> ingresso;  // what it gives those checks (moved to the run's Revisione)
  bool rivisto = false;                       // its translation is checked: its result is the run's file()[numero]
  size_t numero = 0;
};

// -c of one document of a folder run, in two steps: first every document is
// checked (`scrivi` false: every check, and the new image made, but nothing
// written; the identities of the document and the data file are kept), and
// only when none failed is each new data file written (`scrivi` true: when
// both files are still the ones checked) to its temporary file, synced, and
// left in `nuovo`: the folder run puts them all in place only once every one
// is written (mettiSeUguale), and drops them all when one is not.
struct PassoInserimento {
  bool scrivi = false;
  IdentitaFile documento, dati;  // as the first step read them
  CifreFile cifre;               // of the first step
  std::unique_ptr<FileNuovo> nuovo;  // the second step's new data file, closed, not yet in place
};

// What a folder run of -e keeps of where its logs went: that it has said a
// log went beside its document (a data file's folder could not take it), so
// that it says so once.
struct LogAccanto {
  bool detto = false;
};

// -e: the data file `origine` dumped into the document `destinazione`, with
// the log next to the data file ("<origine>.log"), or next to the document
// when the data file's folder cannot take it (said on the console: once per
// folder run with `accanto`); in UTF-8 when the options say so.
Risultato comandoDump(const char* origine, const char* destinazione, Console& console,
                      const OpzioniDump& opzioni = {}, LogAccanto* accanto = nullptr);

// -c: the document `documento` inserted into the untranslated data file
// `dati`, which is replaced; for a folder run, one of its two steps.
Risultato comandoInserimento(const char* documento, const char* dati, Console& console,
                             PassoInserimento* passo = nullptr, const OpzioniRevisione& revisione = {},
                             InSospeso* sospeso = nullptr);

// -v: the document `documento` checked against the data file `dati`, writing
// nothing: one line per problem, then a summary. Verificato, ConProblemi, or
// a failure to open or read a file. With `cifre` (a folder run) the figures
// go there instead of the summary line. With `rapporto` (--rapporto) what it
// prints goes there too: the problems, and, of a single file, its row and
// the summary. The checks of the translation use `revisione` (--larghezza,
// --righe); in a folder run (`sospeso`) the problems wait there for the run's
// end, when the checks of every file are made, and neither they nor the page
// get them yet.
Risultato comandoVerifica(const char* documento, const char* dati, Console& console, CifreFile* cifre = nullptr,
                          Rapporto* rapporto = nullptr, const OpzioniRevisione& revisione = {},
                          InSospeso* sospeso = nullptr);

}  // namespace vl2dump
