#include "insert/inserter.h"

#include <cstring>
#include <new>
#include <stdexcept>

#include "common/platform.h"
#include "datafile/bytes.h"
#include "datafile/layout.h"
#include "datafile/textblock.h"
#include "formato/elementi.h"
#include "formato/matcher.h"
#include "insert/documento.h"
#include "insert/encoder.h"
#include "insert/puntatori.h"
#include "insert/segnalazioni_console.h"

namespace {

// The new text block: the stanza table in the last H bytes of the room
// before the data area, then the data area (`dimDati` bytes).
Esito costruisciParti(std::string_view testo, AreaDati& area, uint32_t& H, uint32_t& dimDati,
                      Osservatore& osservatore, Console& console) {
  uint8_t conteggio[2];
  const int r = VLM2_strCompare(RADICE_INIZIO, testo, 0, conteggio);
  if (r < 0) return Esito::Versione;
  const uint32_t N = static_cast<uint32_t>(conteggio[0] << 8 | conteggio[1]);
  H = layout::dimIntestazione(N);

  // Every byte of the data area costs at least one character of the
  // document, plus at most 7 bytes of padding per stanza: room for all of it
  // at once, so the area is never moved while it grows. Likewise a ptr
  // element takes at least its template's length plus one character per
  // placeholder.
  TabellePuntatori puntatori;
  puntatori.ptr.reserve((testo.size() - static_cast<size_t>(r)) / (std::strlen(elementi[el::PTR].modello) + 3));
  area = AreaDati(H, testo.size() - static_cast<size_t>(r) + 8 * static_cast<size_t>(N), false);
  uint8_t* const tabella = area.byte() - H;
  std::memset(tabella, 0, H);
  scrivi32(tabella, H);
  scrivi32(tabella + H - 4, layout::TERMINATORE);

  dimDati = 0;
  size_t pos = static_cast<size_t>(r);
  for (uint32_t i = 0; i < N; ++i) {
    allineaConZeri(area, dimDati);
    uint8_t* voce = area.byte() - H + layout::DIM_VOCE * (i + 1);
    if (dimDati < layout::LIMITE_INIZIO) scrivi16(voce + 2, static_cast<uint16_t>(dimDati / layout::UNITA_INIZIO));
    const Esito s = VLM2_inserisciStanza(testo, pos, area, dimDati, voce, puntatori, osservatore);
    if (s != Esito::Ok) return s;
  }
  VLM2_aggiornaPtr(area.byte(), puntatori, console);
  return Esito::Ok;
}

}  // namespace

Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Osservatore& osservatore,
                            Console& console) {
  AreaDati area;
  uint32_t H = 0, dimDati = 0;
  const Esito r = costruisciParti(testo, area, H, dimDati, osservatore, console);
  // A block that stopped short is left as its stanza table, as far as it
  // was filled.
  if (r == Esito::Ok) blocco.assign(area.byte() - H, area.byte() + dimDati);
  else if (r != Esito::Versione) blocco.assign(area.byte() - H, area.byte());
  return r;
}

Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Console& console) {
  SegnalazioniConsole segnalazioni(console);
  return VLM2_costruisciBlocco(testo, blocco, segnalazioni, console);
}
