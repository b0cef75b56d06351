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

// The new text block in its two pieces: the stanza table and the data area.
Esito costruisciParti(std::string_view testo, std::vector<uint8_t>& tabella, std::vector<uint8_t>& area,
                      Osservatore& osservatore, Console& console) {
  uint8_t conteggio[2];
  const int r = VLM2_strCompare(RADICE_INIZIO, testo, 0, conteggio);
  if (r < 0) return Esito::Versione;
  const uint32_t N = static_cast<uint32_t>(conteggio[0] << 8 | conteggio[1]);
  const uint32_t H = layout::dimIntestazione(N);

  tabella.assign(H, 0);
  scrivi32(tabella.data(), H);
  scrivi32(tabella.data() + H - 4, layout::TERMINATORE);

  // Every byte of the data area costs at least one character of the
  // document, plus at most 7 bytes of padding per stanza: room for all of it
  // at once, so the area is never moved while it grows. Likewise a ptr
  // element takes at least its template's length plus one character per
  // placeholder.
  TabellePuntatori puntatori;
  puntatori.ptr.reserve((testo.size() - static_cast<size_t>(r)) / (std::strlen(elementi[el::PTR].modello) + 3));
  area.clear();
  area.reserve(testo.size() - static_cast<size_t>(r) + 8 * static_cast<size_t>(N));
  uint32_t dimDati = 0;
  size_t pos = static_cast<size_t>(r);
  for (uint32_t i = 0; i < N; ++i) {
    dimDati = allinea8(dimDati);
    uint8_t* voce = tabella.data() + layout::DIM_VOCE * (i + 1);
    if (dimDati < layout::LIMITE_INIZIO) scrivi16(voce + 2, static_cast<uint16_t>(dimDati / layout::UNITA_INIZIO));
    const Esito s = VLM2_inserisciStanza(testo, pos, area, dimDati, voce, puntatori, osservatore);
    if (s != Esito::Ok) return s;
  }
  area.resize(dimDati);
  VLM2_aggiornaPtr(area, puntatori, console);
  return Esito::Ok;
}

}  // namespace

Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Osservatore& osservatore,
                            Console& console) {
  std::vector<uint8_t> area;
  const Esito r = costruisciParti(testo, blocco, area, osservatore, console);
  if (r != Esito::Ok) return r;
  blocco.insert(blocco.end(), area.begin(), area.end());
  return Esito::Ok;
}

Esito VLM2_costruisciBlocco(std::string_view testo, std::vector<uint8_t>& blocco, Console& console) {
  SegnalazioniConsole segnalazioni(console);
  return VLM2_costruisciBlocco(testo, blocco, segnalazioni, console);
}

Esito VLM2_inserisci(FILE* documento, const char* percorsoDat, Console& console, Causa* causaRiscrittura) {
  try {
    Documento doc;
    if (!VLM2_leggiDocumento(documento, doc)) return Esito::Lettura;

    std::vector<uint8_t> tabella, area;
    SegnalazioniConsole segnalazioni(console);
    const Esito r = costruisciParti(doc.testo(), tabella, area, segnalazioni, console);
    if (r != Esito::Ok) return r;

    FILE* dat = piattaforma::apriBinario(percorsoDat);
    if (!dat) return Esito::Lettura;
    // Taken before the read: a change while it reads shows at the rewrite.
    piattaforma::IdentitaFile letto;
    std::vector<uint8_t> immagine;
    const Esito s = piattaforma::identita(dat, letto) ? leggiConNuovoBlocco(dat, {tabella, area}, immagine)
                                                      : Esito::Lettura;
    std::fclose(dat);
    if (s != Esito::Ok) return s;
    if (Causa c = piattaforma::sostituisciFile(percorsoDat, immagine.data(), immagine.size(), letto)) {
      if (causaRiscrittura) *causaRiscrittura = std::move(c);
      return Esito::Riscrittura;
    }
    return Esito::Ok;
  } catch (const std::bad_alloc&) {
    return Esito::Memoria;
  } catch (const std::length_error&) {
    return Esito::Memoria;
  }
}
