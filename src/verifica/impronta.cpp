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

// Walks one stanza for a RaccoltaImpronta, finding where each run of text
// bytes ends as the dump would.
class ImprontaStanza {
 public:
  ImprontaStanza(RaccoltaImpronta& raccolta, const uint8_t* area) : raccolta_(raccolta), area_(area) {}

  void riferimenti(const uint32_t* da, const uint32_t* a) { raccolta_.riferimenti(da, a); }
  uint32_t caratteri(uint32_t pos, uint32_t limite, bool soloCaratteri) {
    // Every byte that is a character whatever follows it (or every byte,
    // once the stanza is characters only).
    uint32_t fine = limite;
    if (!soloCaratteri) {
      fine = pos + 1;
      while ((fine = primoSotto20(area_, fine, limite)) < limite && SEMPLICI.testo[area_[fine]]) ++fine;
    }
    raccolta_.caratteri(pos, fine);
    return fine;
  }
  void comando(uint32_t pos, const Item& item) { raccolta_.comando(pos, item); }

 private:
  RaccoltaImpronta& raccolta_;
  const uint8_t* area_;
};

}  // namespace

Impronta improntaDi(const BloccoTesto& blocco, size_t dopo) {
  Impronta imp;
  const ListaPuntatori lista = puntatoriDi(blocco);
  // The index goes into the room the text block was read with, when it has
  // some (the large page it was read into).
  const IndiceRiferimenti indice(lista, blocco.dimArea(), blocco.riserva(), blocco.dimRiserva);
  RaccoltaImpronta raccolta(imp, blocco.area());
  raccolta.prepara(blocco, lista, dopo);
  ImprontaStanza visitatore(raccolta, blocco.area());
  for (const Stanza& stanza : blocco.stanze) {
    raccolta.stanza(stanza);
    percorriStanza(blocco, stanza, indice, visitatore);
    raccolta.fineStanza();
  }
  return imp;
}

}  // namespace vl2dump
