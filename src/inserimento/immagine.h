#pragma once
// The data file image the insert writes, assembled around the new text block
// where it was encoded: the data file's bytes before its old text block, the
// new stanza table and data area, the bytes after the old block. Laying the
// area there from the start means it is never copied.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "comune/esito.h"
#include "filedati/blocco_testo.h"
#include "inserimento/area_dati.h"

namespace vl2dump {

// Memory for a new text block (`tabella` bytes of stanza table, then a data
// area of `capacita` bytes) inside the image of the data file whose header
// is `intestazione` (valid): room before the table for the data file's bytes
// before its text block, and after the area for those after it. In `posto`
// when it is large enough (see AreaDati).
AreaDati areaNellImmagine(const IntestazioneDati& intestazione, size_t tabella, size_t capacita,
                          PostoLista posto = {});

// Completes the image around the new text block in `area` (made by
// areaNellImmagine with the same header: a stanza table of `dimTabella`
// bytes, a data area of `dimArea` bytes): the data file `dat`'s bytes before
// and after its old text block read into place, the header words shifted by
// the change in size. `immagine` is then the whole new data file, in `area`.
// Ok, or Lettura when a read fails.
Esito completaNellImmagine(AreaDati& area, size_t dimTabella, size_t dimArea, FILE* dat,
                           const IntestazioneDati& intestazione, std::span<const uint8_t>& immagine);

}  // namespace vl2dump
