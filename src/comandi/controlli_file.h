#pragma once
// What every run checks of the paths on its command line before it reads a
// byte of them or opens anything for writing: that each file opens (and if
// not, why), that two arguments are not one file under two names, and that
// the arguments are not the other way round (a dump document where the data
// file belongs, or the other way). A refusal writes nothing and names the
// paths concerned.

#include <cstdio>
#include <string>

#include "common/esito.h"

struct Documento;

// -e: the data file `origine`, the document `destinazione` and the log `log`
// the dump would write. On success `sorgente` is the data file, open for
// reading at its start.
Risultato apriPerDump(const char* origine, const char* destinazione, const std::string& log, FILE*& sorgente);

// -c (`comando` 'c') and -v ('v'): the document `percorsoDoc` and the data file
// `percorsoDat`. For -c, also that the data file can be replaced and that its
// header places a text block the rewrite can replace. On success the whole
// document is in `letto` and `dat` is the data file, open for reading.
Risultato leggiDocumentoEApriDati(char comando, const char* percorsoDoc, const char* percorsoDat, Documento& letto,
                                  FILE*& dat);

// -e: whether the existing file `esistente` is a dump document that differs
// from the new dump `nuovo` (a translation, or the dump of another data
// file): the same text read in either encoding, with either line ends, is no
// difference. False when `esistente` does not exist or is no dump document.
bool documentoModificato(const std::string& esistente, const std::string& nuovo);
