#pragma once
// The checks of -v: the document encoded as the insert encodes it, going on
// past every problem it can, and the data file's header as the rewrite needs
// it.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "filedati/blocco_testo.h"
#include "inserimento/area_dati.h"
#include "inserimento/puntatori.h"
#include "verifica/impronta.h"

namespace vl2dump {

class RaccoltaProblemi;

struct DocumentoCodificato {
  bool dump = false;  // the root element matched
  uint32_t numStanze = 0;  // what the root element says
  size_t posRadice = 0;    // the root element's "<"
  uint32_t stanze = 0;     // what the document has
  // A stanza could not be encoded up to its end element (its start is
  // broken, its end missing, it lies past what the format can hold), or the
  // document has fewer stanzas than its root element says: an insert that
  // stopped at the first problem would have stopped. Characters that no
  // element or table entry explains are dropped and go on.
  bool interrotto = false;
  uint32_t dimBlocco = 0;  // the new text block, as far as it could be encoded
  // The new text block, whole when no error was found: the stanza table of
  // the numStanze stanzas the insert reads (the last dimTabella bytes of the
  // room before the area), and the data area of dimArea bytes.
  AreaDati area;
  uint32_t dimTabella = 0, dimArea = 0;
  TabellePuntatori puntatori;
  const uint8_t* tabella() const { return area.byte() - dimTabella; }
};

// Memory for a new text block: `tabella` bytes for the stanza table right
// before a data area of `capacita` bytes (see AreaDati). The insert run lays
// it inside the data file image it will write; anything else takes plain
// memory (areaSemplice). `posto`: room lent for it, taken when large enough
// (see AreaDati).
using PreparaArea = std::function<AreaDati(size_t tabella, size_t capacita, PostoLista posto)>;
AreaDati areaSemplice(size_t tabella, size_t capacita, PostoLista posto = {});

// Encodes every stanza of the document text as the insert does, reporting
// to `v`, and goes on past every problem it can; the new text block goes
// into memory from `prepara`.
DocumentoCodificato controllaDocumento(std::string_view testo, RaccoltaProblemi& v, const PreparaArea& prepara);

struct DatiControllati {
  bool valido = false;            // a rewrite can replace its text block (its header words are sound)
  IntestazioneDati intestazione;  // the data file's size and where its text block lies
  bool letto = false;      // the text block was read and laid out: `impronta` holds its dump
  BloccoTesto blocco;      // the text block read, whose data area the runs of `impronta` refer to
  Impronta impronta;
  Causa causa;             // why the data file cannot be read or rewritten, when it cannot
};

// The data file checks of the insert on the open data file `dat`: the header
// words must lie before the text block, and the text block inside the file;
// then its text block is read for the checks against its own dump.
// `conImpronta` false leaves `impronta` empty: for a caller that needs only
// the text block (the checks of a translation dump it their own way), which
// spares the walk of the whole block that makes the fingerprint.
DatiControllati controllaDati(FILE* dat, bool conImpronta = true);

// The room the new data area of a document checked against the data file
// read in `dati` first takes (twice the data file's area and a little more;
// it grows past that when it must), and the room for it and the data file's
// image around it (the bytes before the text block, the largest stanza
// table, the bytes after the block). controllaDati lays the latter out
// after the lists of the Impronta when they lie on large pages
// (Impronta::dopoLeListe), where the pages the area touches are mostly ones
// the lists touched already; 0 for an image too large to be worth it.
size_t capacitaAreaNuova(const BloccoTesto& blocco);
size_t spazioImmagineNuova(const IntestazioneDati& intestazione, const BloccoTesto& blocco);

}  // namespace vl2dump
