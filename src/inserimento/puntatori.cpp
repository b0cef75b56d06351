#include "inserimento/puntatori.h"

#include "filedati/byte.h"

namespace vl2dump {

int VLM2_aggiornaPtr(uint8_t* area, const TabellePuntatori& tabelle) {
  // Each ptr element's own slot, and no other byte: a document where a ptr
  // was deleted or renumbered still gets every remaining pointer right.
  int riempiti = 0;
  for (const Puntatore& p : tabelle.ptr) {
    const uint32_t r = tabelle.riferimento(p.num);
    scrivi16(area + p.slot, static_cast<uint16_t>(r == NESSUN_REF ? 0 : r));
    ++riempiti;
  }
  return riempiti;
}

}  // namespace vl2dump
