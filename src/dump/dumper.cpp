#include "dump/dumper.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/console.h"
#include "common/platform.h"
#include "datafile/bytes.h"
#include "dump/log.h"
#include "dump/riconoscimento.h"
#include "dump/scrittura.h"
#include "formato/codifica.h"

using riconoscimento::CARATTERE;
using riconoscimento::SEMPLICI;
using scrittura::Penna;
using scrittura::TestoByte;

void VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista,
                       Console& console) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  bool soloCaratteri = false;
  for (uint32_t pos = inizio; pos < fine;) {
    const uint8_t b = area[pos];
    if (SEMPLICI.muti[b]) {
      ++pos;
      // Every byte from 20 up is text that needs no report: pass over whole
      // words of them (a word has a byte below 20 exactly when this is set).
      constexpr uint64_t UNI = 0x0101010101010101u;
      uint64_t x;
      while (pos + 8 <= fine && (std::memcpy(&x, area + pos, 8), ((x - UNI * 0x20) & ~x & UNI * 0x80) == 0)) pos += 8;
      continue;
    }
    const riconoscimento::Item item = riconoscimento::itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == el::PTR) {
      lista.bersagli.push_back(leggi16(area + pos + 2));
      lista.tipi.push_back(area[pos + 1]);
    } else if (item.elemento == CARATTERE && riconoscimento::daSegnalare(b)) {
      console.stampa("Opcode sconoscito: %.2X\n", b);
    }
    pos += item.byte;
  }
}

namespace {

// Writes the character item at `pos` and the text bytes after it, up to the
// next command or `limite` (the stanza's end or the next position a pointer
// aims at); returns the position after them.
uint32_t scriviCaratteri(const uint8_t* area, uint32_t pos, uint32_t limite, bool soloCaratteri, Penna& p,
                         const scrittura::TabellaScritta& tab, uint8_t* usati) {
  char* w = p.cursore();
  const char* fineBuf = p.limite();
  auto carattere = [&](uint8_t b) {
    if (static_cast<size_t>(fineBuf - w) < sizeof(TestoByte::t)) {
      p.sposta(w);
      p.svuota();
      w = p.cursore();
    }
    usati[b] = 1;
    const TestoByte& v = tab.voce[b];
    std::memcpy(w, v.t, sizeof v.t);
    w += v.n;
  };
  carattere(area[pos++]);
  while (pos < limite && (soloCaratteri || SEMPLICI.testo[area[pos]])) {
    // As many bytes as the buffer surely has room for, without asking.
    const size_t posti = static_cast<size_t>(fineBuf - w) / sizeof(TestoByte::t);
    if (posti == 0) {
      carattere(area[pos++]);
      continue;
    }
    const uint32_t fine = pos + static_cast<uint32_t>(std::min<size_t>(posti, limite - pos));
    const bool* ok = soloCaratteri ? nullptr : SEMPLICI.testo;
    do {
      const uint8_t b = area[pos];
      if (ok && !ok[b]) break;
      usati[b] = 1;
      const TestoByte& v = tab.voce[b];
      std::memcpy(w, v.t, sizeof v.t);
      w += v.n;
    } while (++pos < fine);
    if (pos < fine) break;
  }
  p.sposta(w);
  return pos;
}

// Writes one stanza element: its start, a ref element before every item a
// pointer aims at, one element per command, the characters of text bytes,
// its end.
void dumpaStanza(Penna& p, StatoDump& stato, const BloccoTesto& blocco, const Stanza& stanza,
                 const ListaPuntatori& lista, const IndiceRiferimenti& indice, const scrittura::TabellaScritta& tab) {
  const scrittura::Scritti& scritti = scrittura::scritti();
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  p.comando(scritti.voce[scrittura::SCRITTO_STANZA_INIZIO], stanza.etichetta);
  uint8_t usati[256] = {};  // bytes written through the table, for op_usati
  bool soloCaratteri = false;
  // The next position at or after pos that a pointer aims at: positions only
  // grow within a stanza, so one search per stanza finds them all.
  const uint32_t* bersaglio = indice.bersagliDa(stanza.inizio);
  const uint32_t* fineBersagli = indice.fineBersagli();
  for (uint32_t pos = stanza.inizio; pos < stanza.fine;) {
    while (bersaglio != fineBersagli && *bersaglio < pos) ++bersaglio;  // aimed inside a command
    if (bersaglio != fineBersagli && *bersaglio == pos) {
      const auto [da, fino] = indice.a(bersaglio);
      for (const uint32_t* n = da; n != fino; ++n)
        p.numerato(scritti.voce[el::REF], elementi[el::REF].modello, lista.tipi[*n], *n);
      ++bersaglio;
    }

    const riconoscimento::Item item = riconoscimento::itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == CARATTERE) {
      const uint32_t limite = bersaglio != fineBersagli && *bersaglio < stanza.fine ? *bersaglio : stanza.fine;
      pos = scriviCaratteri(area, pos, limite, soloCaratteri, p, tab, usati);
      continue;
    }
    const Elemento& cmd = elementi[item.elemento];
    if (cmd.tipo == Tipo::Puntatore) {
      p.numerato(scritti.voce[el::PTR], cmd.modello, area[pos + 1], stato.localPtr++);
    } else {
      p.comando(scritti.voce[item.elemento], area + pos + cmd.nCodice);
      if (item.elemento == el::OP03) log_dump::op03(stato.log, area + pos + 1);
    }
    pos += item.byte;
  }
  p.comando(scritti.voce[scrittura::SCRITTO_STANZA_FINE], nullptr);
  for (int b = 0; b < 256; ++b) stato.op_usati[b] |= usati[b];
}

// The whole dump through p: the analysis pass, then the document; the log
// text is left in stato.log. `buffer`, when the document goes to one, is
// given room for it once the pointers are known. A UTF-8 document starts
// with its BOM and writes its characters through the UTF-8 form of the
// table; everything else is ASCII, the same in both.
void dumpaBlocco(Penna& p, std::string* buffer, const BloccoTesto& blocco, StatoDump& stato, Console& console,
                 const OpzioniDump& opzioni) {
  ListaPuntatori lista;
  for (const Stanza& s : blocco.stanze) VLM2_analisiTesto(blocco, s.inizio, s.fine, lista, console);
  const IndiceRiferimenti indice(lista, blocco.dimArea());

  // Room for the usual document at once: text bytes take about one character
  // each, elements a few per byte, every pointer two elements.
  if (buffer)
    buffer->reserve(buffer->size() + static_cast<size_t>(blocco.dimArea()) * 3 + lista.bersagli.size() * 64 +
                    blocco.stanze.size() * 48 + 64);

  log_dump::intestazione(stato.log);
  const scrittura::TabellaScritta& tab = opzioni.utf8 ? scrittura::tabellaScrittaUtf8() : scrittura::tabellaScritta();
  if (opzioni.utf8) p.grezzo(codifica::BOM);
  p.numerato(RADICE_INIZIO, nullptr, blocco.numStanze());
  for (const Stanza& s : blocco.stanze) dumpaStanza(p, stato, blocco, s, lista, indice, tab);
  p.spazio(Penna::MARGINE);
  p.finoAlSegnaposto(RADICE_FINE);
  log_dump::resoconto(stato.log, stato.op_usati);
}

}  // namespace

Esito VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log, Console& console,
                       const OpzioniDump& opzioni) {
  StatoDump stato;
  {
    Penna p(documento);
    dumpaBlocco(p, &documento, blocco, stato, console, opzioni);
  }
  log += stato.log;
  return Esito::Ok;
}

Esito VLM2_dumpa(FILE* sorgente, FILE* documento, FILE* log, Console& console, Causa& perche,
                 const OpzioniDump& opzioni) {
  try {
    BloccoTesto blocco;
    const Esito r = caricaBloccoTesto(sorgente, blocco, perche);
    if (r != Esito::Ok) return r;
    // The document goes to its stream as it is made; the log is short and
    // follows once the document is complete.
    StatoDump stato;
    bool scritto;
    {
      Penna p(documento);
      dumpaBlocco(p, nullptr, blocco, stato, console, opzioni);
      p.svuota();
      scritto = !p.errore();
    }
    if (!scritto || std::fflush(documento) != 0 || std::ferror(documento)) return Esito::ScritturaDocumento;
    if (!piattaforma::scriviTesto(log, stato.log)) return Esito::ScritturaLog;
    return Esito::Ok;
  } catch (const std::bad_alloc&) {
    return Esito::Memoria;
  }
}
