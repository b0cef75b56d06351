#pragma once
// Encoding one stanza element of a dump document back into script bytes.

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "comune/esito.h"
#include "inserimento/area_dati.h"

namespace vl2dump {

class Osservatore;
struct TabellePuntatori;

// Encodes the stanza element at `pos` (its start element included) into the
// data area from `dimDati` on, stores its two label bytes at `voce`, records
// pointer slots and reference positions in `puntatori`, and leaves `pos` past
// the stanza's end element and `dimDati` raised to a multiple of 8. Every
// problem, and every stanza, ptr and ref element, goes to `osservatore` with
// its place.
//
// Ok, or Fermato when the stanza cannot be encoded: its start element does
// not match (`pos` is left where the start was expected), its end element is
// missing (`pos` is where the stanza stopped; see
// Osservatore::chiudeStanzeInterrotte), or the observer stops the encoding at
// a stanza or a ref past what the format can hold.
Esito VLM2_inserisciStanza(std::string_view testo, size_t& pos, AreaDati& area, uint32_t& dimDati,
                           uint8_t* voce, TabellePuntatori& puntatori, Osservatore& osservatore);

// Encodes a stanza's content from `pos` on, as VLM2_inserisciStanza does
// after the start element: the stanza is told to the observer at `posInizio`
// with the label `etichetta`. For a stanza whose start element is there but
// broken, so that its content is still checked where it lies.
Esito VLM2_inserisciCorpoStanza(std::string_view testo, size_t& pos, size_t posInizio, const uint8_t* etichetta,
                                AreaDati& area, uint32_t& dimDati, TabellePuntatori& puntatori,
                                Osservatore& osservatore);

// The smallest multiple of 8 not below n.
constexpr uint32_t allinea8(uint32_t n) { return (n + 7u) & ~7u; }

// Raises `dimDati` to a multiple of 8, the padding bytes written as zeros.
inline void allineaConZeri(AreaDati& area, uint32_t& dimDati) {
  const uint32_t allineata = allinea8(dimDati);
  area.garantisci(allineata);
  std::memset(area.byte() + dimDati, 0, allineata - dimDati);
  dimDati = allineata;
}

}  // namespace vl2dump
