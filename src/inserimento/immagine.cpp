#include "inserimento/immagine.h"

namespace vl2dump {

namespace {

// The data file's bytes after its old text block.
size_t coda(const IntestazioneDati& intestazione) { return dopoIlBlocco(intestazione); }

}  // namespace

AreaDati areaNellImmagine(const IntestazioneDati& intestazione, size_t tabella, size_t capacita, PostoLista posto) {
  return AreaDati(somma(intestazione.posBlocco, tabella), somma(capacita, coda(intestazione)), posto);
}

Esito completaNellImmagine(AreaDati& area, size_t dimTabella, size_t dimArea, FILE* dat,
                           const IntestazioneDati& intestazione, std::span<const uint8_t>& immagine) {
  const size_t dopo = coda(intestazione);
  // Room the area kept for the tail, unless it grew past its first size.
  area.garantisci(somma(dimArea, dopo));
  const size_t nuovaDim = dimTabella + dimArea;
  if (Esito r = completaImmagine(dat, intestazione, area.immagine(), nuovaDim); r != Esito::Ok) return r;
  immagine = {area.immagine(), intestazione.posBlocco + nuovaDim + dopo};
  return Esito::Ok;
}

}  // namespace vl2dump
