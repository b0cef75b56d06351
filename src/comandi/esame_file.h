#pragma once
// What -c and -v print of a file's translation besides its problems. The
// checks themselves, with the reader of each kind of document, are
// EsameDelFile and esaminaFile (tipi/tipi_documento.h).

#include <string>

#include "tipi/tipi_documento.h"

namespace vl2dump {

struct CifreFile;
struct InSospeso;

// The checks of the translation on a file esaminaFile has examined, on its
// own (the box learnt from its own data file): its result in c.rivisto,
// whose warnings c.problemi() then has. Only a document that is the dump of
// that data file, with no error, is checked (its errors come first, and its
// text is checked as a translation once they are mended). `limitiSempre`
// false, for a run that shows only the warnings of these checks (-c), and
// the limits only beside them: the texts as the original are counted and
// measured only when a text is translated (see ingressoRevisione).
void riviFile(EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni, bool limitiSempre);

// A folder run's check of one file, kept for the run's end (InSospeso): its
// problems, placed, and its input to the checks of the translation (from a
// document they do not read, the original text of its data file all the
// same: the limits are learnt from every data file the run reads).
void sospendiFile(const EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni,
                  InSospeso& sospeso);
// The same file once the checks of every file are made (`revisione`): its
// warnings among its problems, and counted in its figures.
void riprendiFile(InSospeso& sospeso, const Revisione& revisione, CifreFile& cifre);

// What an insert puts into the game, for the lines -c prints before its last
// line (of one document `nome`, or the totals of a folder run, `nome` the
// folder of the documents): "Traduzione di scena01.po: 3 stanze su 40 con
// testo modificato[, voci: ...]"; for PO files with entries fuzzy or
// untranslated, a line that says they go in in the original language. Empty
// when there is nothing to say.
std::string righeTraduzione(const std::string& nome, const CifreFile& c, bool cartella);

// The line of -c and -v on the commands changed or added, which are written
// as the document (or, `cartella`, the documents) has them: from a document
// made before a game update they undo the update. Empty for none.
std::string rigaComandiCambiati(unsigned long n, bool cartella);

}  // namespace vl2dump
