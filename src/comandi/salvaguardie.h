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

struct VoceTipo;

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

// What an existing file at the place of a new dump document or PO file
// holds that the new one would wipe.
struct FileEsistente {
  bool sostituibile = true;         // nothing: it does not exist, is empty, or holds the same text
  const VoceTipo* tipo = nullptr;   // else the kind of document it looks like; nullptr: any other file
};

// Whether the file at `percorso` starts as a document of any kind (looked at
// as widely as -e looks before replacing one). A .txt of a folder that is
// none (notes, a guide) is no document of the folder's.
bool documentoOPo(const std::string& percorso);

// -e: whether the existing file `esistente` may be replaced by the new file
// `nuovo` (a dump document or a PO file): only when nothing would be lost,
// that is when it is empty or holds the same text, read in any of the
// encodings a document may have (Windows-1252, UTF-8, UTF-16, with or
// without a BOM) and with any line ends, final ones aside. Anything else is
// refused, and what it looks like chooses the words of the refusal.
// `identitaUguale`, when given, is the identity the existing file had when
// the writer of the new one found, comparing them as it wrote, that it holds
// the same bytes: while it still has that identity (its size, its times of
// change, the same file) it is replaced without the two being read again.
FileEsistente fileDaNonSostituire(const std::string& esistente, const std::string& nuovo,
                                  const IdentitaFile* identitaUguale = nullptr);

// -e: whether the log's place `log` may take the new log: nothing is there
// (through a link, at its target), an empty file, or a log the dump wrote.
// Anything else is refused with LogEsistente before anything is written
// (file: the log, altro: the data file `origine`).
Risultato controllaLog(const std::string& log, const char* origine);

}  // namespace vl2dump
