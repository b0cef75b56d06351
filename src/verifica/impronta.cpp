#include "verifica/impronta.h"

#include <algorithm>
#include <cstring>

#include "common/console.h"
#include "dump/dumper.h"
#include "dump/indice_riferimenti.h"
#include "dump/riconoscimento.h"
#include "formato/elementi.h"

bool ComandoScritto::operator==(const ComandoScritto& a) const {
  return n == a.n && std::memcmp(byte, a.byte, n) == 0 && puntatore() == a.puntatore();
}

bool ComandoScritto::puntatore() const { return elemento == el::PTR; }

uint16_t ComandoScritto::numero() const { return static_cast<uint16_t>(byte[2] << 8 | byte[3]); }

bool ComandoScritto::simile(const ComandoScritto& a) const {
  if (puntatore() || a.puntatore()) return false;
  if (elemento == a.elemento) return true;
  return byte[0] == 0x1D && a.byte[0] == 0x1D;
}

bool ComandoScritto::conOperandi() const { return !puntatore() && elementi[elemento].nOperandi > 0; }

ComandoScritto comandoPuntatore(uint8_t tipo, uint16_t numero) {
  ComandoScritto c{};
  c.elemento = el::PTR;
  c.n = 4;
  c.byte[0] = OP_PUNTATORE;
  c.byte[1] = tipo;
  c.byte[2] = static_cast<uint8_t>(numero >> 8);
  c.byte[3] = static_cast<uint8_t>(numero);
  return c;
}

std::string testoComando(const ComandoScritto& c) {
  constexpr char HEX[] = "0123456789ABCDEF";
  const Elemento& e = elementi[c.elemento];
  std::string s;
  size_t operando = e.nCodice;
  for (const char* t = e.modello + 1; *t; ++t) {
    if (*t == SEGNAPOSTO) {
      const uint8_t b = operando < c.n ? c.byte[operando] : 0;
      ++operando;
      s += HEX[b >> 4];
      s += HEX[b & 15];
    } else {
      s += *t;
    }
  }
  return s;
}

bool stessoTesto(const uint8_t* x, const Tratto* daX, const Tratto* aX, const uint8_t* y, const Tratto* daY,
                 const Tratto* aY) {
  // The two sides cut their text at different places (commands, pointers,
  // the positions pointers aim at): compare the common length of the two
  // current runs, then move on in whichever run is used up.
  uint32_t inX = 0, inY = 0;
  while (daX != aX && daY != aY) {
    const uint32_t n = std::min(daX->n - inX, daY->n - inY);
    if (std::memcmp(x + daX->inizio + inX, y + daY->inizio + inY, n) != 0) return false;
    inX += n;
    inY += n;
    if (inX == daX->n) ++daX, inX = 0;
    if (inY == daY->n) ++daY, inY = 0;
  }
  return daX == aX && daY == aY;
}

namespace {

// Adds the run of n text bytes at `inizio`, joined to the last run when it
// follows it.
void aggiungiTratto(piattaforma::Lista<Tratto>& tratti, uint32_t primo, uint32_t inizio, uint32_t n) {
  if (tratti.size() > primo && tratti.back().inizio + tratti.back().n == inizio)
    tratti.back().n += n;
  else
    tratti.push_back({inizio, n});
}

}  // namespace

Impronta improntaDi(const BloccoTesto& blocco) {
  Impronta imp;
  imp.stanze.reserve(blocco.stanze.size());
  ListaPuntatori lista;
  ConsoleMuta muta;  // unknown opcodes are the dump's to report
  for (const Stanza& s : blocco.stanze) VLM2_analisiTesto(blocco, s.inizio, s.fine, lista, muta);
  const IndiceRiferimenti indice(lista, blocco.dimArea());
  imp.puntatori.resize(lista.bersagli.size());

  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  uint32_t numero = 0;
  for (const Stanza& stanza : blocco.stanze) {
    const uint32_t indiceStanza = static_cast<uint32_t>(imp.stanze.size());
    StanzaImpronta si{};
    si.etichetta[0] = stanza.etichetta[0];
    si.etichetta[1] = stanza.etichetta[1];
    si.primoComando = static_cast<uint32_t>(imp.comandi.size());
    si.primoTratto = static_cast<uint32_t>(imp.tratti.size());
    bool soloCaratteri = false;
    const uint32_t* bersaglio = indice.bersagliDa(stanza.inizio);
    const uint32_t* fineBersagli = indice.fineBersagli();
    for (uint32_t pos = stanza.inizio; pos < stanza.fine;) {
      while (bersaglio != fineBersagli && *bersaglio < pos) ++bersaglio;
      if (bersaglio != fineBersagli && *bersaglio == pos) {
        const auto [da, fino] = indice.a(bersaglio);
        for (const uint32_t* n = da; n != fino; ++n) {
          ++imp.puntatori[*n].nRef;
          imp.riferimenti.push_back({*n, indiceStanza});
        }
        ++bersaglio;
      }
      const riconoscimento::Item item = riconoscimento::itemA(area, dimArea, pos, soloCaratteri);
      if (item.elemento == riconoscimento::CARATTERE) {
        // The character items that follow, up to the next position a pointer
        // aims at, in one run: every byte that is a character whatever
        // follows it (or every byte, once the stanza is characters only).
        const uint32_t limite = bersaglio != fineBersagli && *bersaglio < stanza.fine ? *bersaglio : stanza.fine;
        uint32_t fine = pos + 1;
        while (fine < limite && (soloCaratteri || riconoscimento::SEMPLICI.testo[area[fine]])) ++fine;
        aggiungiTratto(imp.tratti, si.primoTratto, pos, fine - pos);
        pos = fine;
        continue;
      } else if (item.elemento == el::PTR) {
        imp.puntatori[numero].tipo = area[pos + 1];
        imp.puntatori[numero].stanza = indiceStanza;
        imp.comandi.push_back(comandoPuntatore(area[pos + 1], static_cast<uint16_t>(numero)));
        ++numero;
      } else {
        ComandoScritto c{};
        c.elemento = static_cast<uint8_t>(item.elemento);
        c.n = static_cast<uint8_t>(item.byte);
        std::memcpy(c.byte, area + pos, item.byte);
        imp.comandi.push_back(c);
      }
      pos += item.byte;
    }
    si.fineComandi = static_cast<uint32_t>(imp.comandi.size());
    si.fineTratti = static_cast<uint32_t>(imp.tratti.size());
    imp.stanze.push_back(si);
  }
  return imp;
}
