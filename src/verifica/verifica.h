#pragma once
// The one pipeline of -v and -c: the document encoded as the insert encodes
// it, the data file's header checked as the rewrite needs it, and the
// document checked against the data file's own dump. -v prints what it found;
// -c prints the same and writes the data file only when there is no error.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/esito.h"

#include "formato/codifica.h"
#include "verifica/confronto.h"
#include "verifica/controllo.h"
#include "verifica/raccolta.h"

class Console;

struct Verifica {
  // The document as read (line ends as single line feeds), in whichever
  // encoding it was saved: a UTF-8 document is checked, and inserted, as its
  // Windows-1252 text.
  explicit Verifica(std::string_view documento);
  Verifica(const Verifica&) = delete;
  Verifica& operator=(const Verifica&) = delete;

  codifica::Codifica codifica;
  codifica::Conversione conversione;  // UTF-8 documents only
  std::string_view testo;             // the Windows-1252 text the encoder reads
  RaccoltaProblemi raccolta;
  EsitoDocumento documento;
  EsitoDati dati;
  EsitoConfronto confronto;

  // Errors stop -c. (A data file that cannot be read stops both runs before
  // any of them is printed: dati.causa.)
  size_t errori() const { return raccolta.errori(); }
  size_t avvisi() const { return raccolta.avvisi(); }
};

// Runs every check of the document against the open data file `dat`.
void verifica(Verifica& v, FILE* dat);

// The data file image that -c writes for a checked document with no error:
// every pointer slot filled from its ref (the count warning goes to
// `console`), the new text block spliced into the open data file `dat` and its
// header words shifted. Ok, Lettura or Memoria, as leggiConNuovoBlocco.
// The image is assembled where the document was encoded (`immagine` points
// into `v`); the second form copies it out.
Esito immagineInserita(Verifica& v, FILE* dat, std::span<const uint8_t>& immagine, Console& console);
Esito immagineInserita(Verifica& v, FILE* dat, std::vector<uint8_t>& immagine, Console& console);

// Prints the problems kept, "documento:RIGA:COLONNA: messaggio", and then, if
// there were more, one line with how many errors and warnings were not shown.
void stampaProblemi(const Verifica& v, const std::string& nomeDoc, Console& console);

// The summary line of -v.
std::string riepilogo(const Verifica& v, const std::string& nomeDoc);
