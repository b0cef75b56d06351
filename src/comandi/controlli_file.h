#pragma once
// What every run checks of the paths on its command line before it reads a
// byte of them or opens anything for writing: that each file opens (and if
// not, why), that two arguments are not one file under two names, and that
// the arguments are not the other way round (a dump document where the data
// file belongs, or the other way). A refusal writes nothing and names the
// paths concerned.

#include <string>

#include "comune/comando.h"
#include "comune/esito.h"
#include "filedati/blocco_testo.h"
#include "inserimento/documento.h"
#include "piattaforma/file.h"

namespace vl2dump {

// -e: the data file `origine`, the document `destinazione` and the log `log`
// the dump would write. On success `sorgente` is the data file, open for
// reading at its start.
Risultato apriPerDump(const char* origine, const char* destinazione, const std::string& log,
                      File& sorgente);

// What -c and -v read before they check: the whole document, and the data
// file, open for reading, with its header words.
struct DocumentoEDati {
  Documento documento;
  File dati;
  IntestazioneDati intestazione;
};

// -c and -v: the document `percorsoDoc` and the data file `percorsoDat`,
// and that the data file's header places a text block a rewrite can replace;
// for -c, also that the data file can be replaced. On success `letti` holds
// both.
Risultato leggiDocumentoEApriDati(Comando comando, const char* percorsoDoc, const char* percorsoDat,
                                  DocumentoEDati& letti);

// -e: whether the existing file `esistente` is a dump document that differs
// from the new dump `nuovo` (a translation, or the dump of another data
// file): the same text read in either encoding, with either line ends, is no
// difference. False when `esistente` does not exist or is no dump document.
bool documentoModificato(const std::string& esistente, const std::string& nuovo);

}  // namespace vl2dump
