#pragma once
// What -c and -v print of a file's translation besides its problems. The
// checks themselves, with the reader of each kind of document, are
// EsameDelFile and esaminaFile (tipi/tipi_documento.h).

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "tipi/tipi_documento.h"

namespace vl2dump {

// The checks of the translation on a file esaminaFile has examined, its
// warnings added to its problems: on its own (the box learnt from its own
// data file, `cartella` null), or this file's part of a folder run's
// results. Only a document that is the dump of that data file is checked.
void riviFile(EsameDelFile& c, const std::string& nome, const OpzioniRevisione& opzioni,
              const Revisione* cartella = nullptr);

// The input of the checks of the translation from a file esaminaFile has
// examined: nothing for a document they do not read (see riviFile).
std::optional<IngressoRevisione> ingressoDi(const EsameDelFile& c, const std::string& nome,
                                            const OpzioniRevisione& opzioni);

// A folder run's first look at one file (its text `testo` as read, against
// the open data file `dat`), for the checks that need every file: what it
// gives them, without the other checks. Nothing when the data file cannot
// be read.
std::optional<IngressoRevisione> ingressoDelFile(const std::string& nome, std::string_view testo, FILE* dat,
                                                 const OpzioniRevisione& opzioni);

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
