#pragma once
// What -c and -v print of a file's translation besides its problems. The
// checks themselves, with the reader of each kind of document, are
// EsameDelFile and esaminaFile (tipi/tipi_documento.h).

#include <string>

#include "tipi/tipi_documento.h"

namespace vl2dump {

struct CifreFile;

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
