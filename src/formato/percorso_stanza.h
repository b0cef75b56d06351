#pragma once
// The one walk over the items of a stanza, as the dump document shows them:
// at every position a pointer aims at, its ref elements first (ascending
// numbers); then the item there, a command or a run of character items. The
// dump writes what it meets; the checks of a document note it as elements
// (the data file's own dump, never written out). Both walk the same items
// in the same order because they walk through this one function, each with
// a visitor of its own, which the compiler inlines: the dump's fast text
// path stays as fast.
//
// The visitor has three members:
//   void riferimenti(const uint32_t* da, const uint32_t* a);
//       the numbers of the pointers that aim at the position about to be
//       walked (at least one);
//   uint32_t caratteri(uint32_t pos, uint32_t limite, bool soloCaratteri);
//       the character item at `pos` and those after it up to the next
//       command or `limite` (the next aimed-at position, or the stanza's
//       end): returns the position after them. With `soloCaratteri` every
//       byte up to `limite` is a character (see itemA);
//   void comando(uint32_t pos, const Item& item);
//       a command (ptr elements included) of item.byte bytes at `pos`.

#include <cstdint>

#include "filedati/blocco_testo.h"
#include "formato/indice_riferimenti.h"
#include "formato/riconoscimento.h"

namespace vl2dump {

// The walk over a data area of `dimArea` bytes at `area`: a text block read
// from a data file, or the new one an insert has just encoded (read back as
// the game will read it).
template <class Visitatore>
void percorriStanza(const uint8_t* area, uint32_t dimArea, const Stanza& stanza, const IndiceRiferimenti& indice,
                    Visitatore& visitatore) {
  bool soloCaratteri = false;
  // The next position at or after pos that a pointer aims at: positions only
  // grow within a stanza, so one search per stanza finds them all.
  const uint32_t* bersaglio = indice.bersagliDa(stanza.inizio);
  const uint32_t* const fineBersagli = indice.fineBersagli();
  for (uint32_t pos = stanza.inizio; pos < stanza.fine;) {
    while (bersaglio != fineBersagli && *bersaglio < pos) ++bersaglio;  // aimed inside a command
    if (bersaglio != fineBersagli && *bersaglio == pos) {
      const auto [da, a] = indice.a(bersaglio);
      visitatore.riferimenti(da, a);
      ++bersaglio;
    }
    const Item item = itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == CARATTERE) {
      const uint32_t limite = bersaglio != fineBersagli && *bersaglio < stanza.fine ? *bersaglio : stanza.fine;
      pos = visitatore.caratteri(pos, limite, soloCaratteri);
      continue;
    }
    visitatore.comando(pos, item);
    pos += item.byte;
  }
}

template <class Visitatore>
void percorriStanza(const BloccoTesto& blocco, const Stanza& stanza, const IndiceRiferimenti& indice,
                    Visitatore& visitatore) {
  percorriStanza(blocco.area(), blocco.dimArea(), stanza, indice, visitatore);
}

}  // namespace vl2dump
