#include "verifica/impronta.h"

#include <algorithm>
#include <cstring>

#include "comune/otto_byte.h"
#include "formato/elementi.h"
#include "formato/indice_riferimenti.h"
#include "formato/percorso_stanza.h"
#include "formato/riconoscimento.h"

namespace vl2dump {

bool ComandoScritto::operator==(const ComandoScritto& a) const {
  return n == a.n && std::memcmp(byte, a.byte, n) == 0 && puntatore() == a.puntatore();
}

bool ComandoScritto::simile(const ComandoScritto& a) const {
  if (puntatore() || a.puntatore()) return false;
  if (elemento == a.elemento) return true;
  return byte[0] == 0x1D && a.byte[0] == 0x1D;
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
  // The runs between the elements are mostly a few bytes: those are
  // compared in place, only longer ones through memcmp.
  constexpr uint32_t CORTO = 32;
  uint32_t inX = 0, inY = 0;
  while (daX != aX && daY != aY) {
    const uint32_t n = std::min(daX->n - inX, daY->n - inY);
    const uint8_t* const a = x + daX->inizio + inX;
    const uint8_t* const b = y + daY->inizio + inY;
    if (n <= CORTO ? !otto::uguali(a, b, n) : std::memcmp(a, b, n) != 0) return false;
    inX += n;
    inY += n;
    if (inX == daX->n) ++daX, inX = 0;
    if (inY == daY->n) ++daY, inY = 0;
  }
  return daX == aX && daY == aY;
}

namespace {

// Notes one stanza's items as the dump would write them: its command and ptr
// elements, its ref elements' numbers, and where its runs of text bytes lie
// (a run joined to the last one when it follows it).
class ImprontaStanza {
 public:
  ImprontaStanza(Impronta& imp, const uint8_t* area, uint32_t indiceStanza, uint32_t& numero)
      : imp_(imp), area_(area), indiceStanza_(indiceStanza), numero_(numero),
        primoTratto_(static_cast<uint32_t>(imp.tratti.size())) {}

  void riferimenti(const uint32_t* da, const uint32_t* a) {
    for (const uint32_t* n = da; n != a; ++n) {
      PuntatoreImpronta& p = imp_.puntatori[*n];
      if (p.nRef++ == 0) p.stanzaRef = indiceStanza_;
      else imp_.altriRiferimenti.push_back({*n, indiceStanza_});
    }
    // Their place is that of the item that follows them, walked next.
    riferimentiInSospeso_ += static_cast<uint32_t>(a - da);
  }
  uint32_t caratteri(uint32_t pos, uint32_t limite, bool soloCaratteri) {
    if (riferimentiInSospeso_) segnaRiferimenti(pos);
    // Every byte that is a character whatever follows it (or every byte,
    // once the stanza is characters only).
    uint32_t fine = limite;
    if (!soloCaratteri) {
      fine = pos + 1;
      while ((fine = primoSotto20(area_, fine, limite)) < limite && SEMPLICI.testo[area_[fine]]) ++fine;
    }
    Lista<Tratto>& tratti = imp_.tratti;
    if (tratti.size() > primoTratto_ && tratti.back().inizio + tratti.back().n == pos)
      tratti.back().n += fine - pos;
    else aggiungiInLista(tratti, Tratto{pos, fine - pos});
    return fine;
  }
  void comando(uint32_t pos, const Item& item) {
    if (riferimentiInSospeso_) segnaRiferimenti(pos);
    aggiungiInLista(imp_.tagli, Tratto{pos, item.byte});
    // (The lists have room for every command: see improntaDi.)
    if (item.elemento == el::PTR) {
      PuntatoreImpronta& p = imp_.puntatori[numero_];
      p.tipo = area_[pos + 1];
      p.stanza = indiceStanza_;
      aggiungiInLista(imp_.comandi, comandoPuntatore(p.tipo, static_cast<uint16_t>(numero_)));
      ++numero_;
      return;
    }
    ComandoScritto c{};
    c.elemento = static_cast<uint8_t>(item.elemento);
    c.n = static_cast<uint8_t>(item.byte);
    std::memcpy(c.byte, area_ + pos, item.byte);
    aggiungiInLista(imp_.comandi, c);
  }

 private:
  Impronta& imp_;
  const uint8_t* area_;
  uint32_t indiceStanza_;
  uint32_t& numero_;
  uint32_t primoTratto_;
  uint32_t riferimentiInSospeso_ = 0;

  void segnaRiferimenti(uint32_t pos) {
    for (; riferimentiInSospeso_ > 0; --riferimentiInSospeso_) aggiungiInLista(imp_.tagli, Tratto{pos, 0});
  }
};

}  // namespace

Impronta improntaDi(const BloccoTesto& blocco) {
  Impronta imp;
  const ListaPuntatori lista = puntatoriDi(blocco);
  // The index goes into the room the text block was read with, when it has
  // some (the large page it was read into).
  const IndiceRiferimenti indice(lista, blocco.dimArea(), blocco.riserva(), blocco.dimRiserva);
  // Room for every element at once, so that no list moves while it grows,
  // in one block: a command or ptr element each command the analysis met; a
  // cut each command and each ref element, which is one per pointer unless
  // stanzas share bytes; a run of text at most one per command and stanza.
  imp.spazio = riservaInsieme(std::tie(imp.stanze, imp.puntatori, imp.comandi, imp.tagli, imp.tratti),
                              {blocco.stanze.size(), lista.bersagli.size(), lista.comandi,
                               lista.comandi + lista.bersagli.size(), lista.comandi + blocco.stanze.size()});
  imp.puntatori.resize(lista.bersagli.size());
  uint32_t numero = 0;
  for (const Stanza& stanza : blocco.stanze) {
    StanzaImpronta si{};
    si.etichetta[0] = stanza.etichetta[0];
    si.etichetta[1] = stanza.etichetta[1];
    si.primoComando = static_cast<uint32_t>(imp.comandi.size());
    si.primoTratto = static_cast<uint32_t>(imp.tratti.size());
    si.primoTaglio = static_cast<uint32_t>(imp.tagli.size());
    ImprontaStanza visitatore(imp, blocco.area(), static_cast<uint32_t>(imp.stanze.size()), numero);
    percorriStanza(blocco, stanza, indice, visitatore);
    si.fineComandi = static_cast<uint32_t>(imp.comandi.size());
    si.fineTratti = static_cast<uint32_t>(imp.tratti.size());
    si.fineTagli = static_cast<uint32_t>(imp.tagli.size());
    imp.stanze.push_back(si);
  }
  return imp;
}

size_t corseDiTesto(const Impronta& imp, const BloccoTesto& blocco) {
  size_t n = 0;
  for (size_t i = 0; i < imp.stanze.size() && i < blocco.stanze.size(); ++i) {
    const StanzaImpronta& s = imp.stanze[i];
    uint32_t da = blocco.stanze[i].inizio;
    for (uint32_t k = s.primoTaglio; k < s.fineTagli; ++k) {
      n += imp.tagli[k].inizio > da;
      da = imp.tagli[k].inizio + imp.tagli[k].n;
    }
    n += blocco.stanze[i].fine > da;
  }
  return n;
}

}  // namespace vl2dump
