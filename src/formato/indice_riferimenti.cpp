#include "formato/indice_riferimenti.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "comune/otto_byte.h"
#include "filedati/byte.h"
#include "filedati/disposizione.h"
#include "filedati/blocco_testo.h"
#include "formato/riconoscimento.h"

namespace vl2dump {

namespace {

// The analysis of one stanza into lists with room for every pointer it can
// hold: the k-th pointer met goes to bersagli[k] and tipi[k], from k = n on;
// returns the n after the last.
size_t analisiStanza(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, uint16_t* bersagli, uint8_t* tipi,
                     size_t n, size_t& comandi, std::vector<uint8_t>* sconosciuti) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  bool soloCaratteri = false;
  constexpr uint32_t PTR = elementi[el::PTR].lunghezza();
  for (uint32_t pos = inizio; pos < fine;) {
    const uint8_t b = area[pos];
    // A pointer, what a script has most of, first: as itemA tells it.
    if (b == OP_PUNTATORE && !soloCaratteri && dimArea - pos >= PTR && tipoPuntatore(area[pos + 1])) {
      bersagli[n] = leggi16(area + pos + 2);
      tipi[n] = area[pos + 1];
      ++n;
      ++comandi;
      pos += PTR;
      continue;
    }
    if (SEMPLICI.muti[b]) {
      // Every byte from 20 up is text that needs no report: passed over up
      // to the next byte below 20.
      pos = primoSotto20(area, pos + 1, fine);
      continue;
    }
    const Item item = itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == el::PTR) {
      bersagli[n] = leggi16(area + pos + 2);
      tipi[n] = area[pos + 1];
      ++n;
    } else if (item.elemento == CARATTERE && daSegnalare(b) && sconosciuti) {
      sconosciuti->push_back(b);
    }
    comandi += item.elemento != CARATTERE;
    pos += item.byte;
  }
  return n;
}

// As many pointers as a data area of `dimArea` bytes can hold (four bytes
// each), and one.
size_t piuPuntatoriDi(uint32_t dimArea) { return dimArea / elementi[el::PTR].lunghezza() + 1; }

}  // namespace

void VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista,
                       std::vector<uint8_t>* sconosciuti) {
  const size_t n = lista.bersagli.size();
  const size_t piu = n + piuPuntatoriDi(fine > inizio ? fine - inizio : 0);
  lista.bersagli.resize(piu);
  lista.tipi.resize(piu);
  const size_t dopo =
      analisiStanza(blocco, inizio, fine, lista.bersagli.data(), lista.tipi.data(), n, lista.comandi, sconosciuti);
  lista.bersagli.resize(dopo);
  lista.tipi.resize(dopo);
}

namespace {

size_t a64(size_t n) { return (n + 63) & ~size_t{63}; }

void analisi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti, ListaPuntatori& lista) {
  // Room for every pointer there can be, at once: the lists never move
  // while they grow, and the room they do not use is never touched.
  const size_t piuDi = piuPuntatoriDi(blocco.dimArea());
  lista.bersagli.resize(piuDi);
  lista.tipi.resize(piuDi);
  size_t n = 0;
  for (const Stanza& s : blocco.stanze) {
    // Stanzas the table makes overlap walk some bytes twice: the lists then
    // grow (into memory of their own) before a stanza could overrun them.
    if (const size_t serve = n + piuPuntatoriDi(s.fine > s.inizio ? s.fine - s.inizio : 0);
        serve > lista.bersagli.size()) {
      const size_t nuovo = std::max(serve, 2 * lista.bersagli.size());
      lista.bersagli.resize(nuovo);
      lista.tipi.resize(nuovo);
    }
    n = analisiStanza(blocco, s.inizio, s.fine, lista.bersagli.data(), lista.tipi.data(), n, lista.comandi,
                      sconosciuti);
  }
  lista.bersagli.resize(n);
  lista.tipi.resize(n);
}

}  // namespace

ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti) {
  ListaPuntatori lista;
  analisi(blocco, sconosciuti, lista);
  return lista;
}

size_t spazioLista(uint32_t dimArea) {
  const size_t piuDi = piuPuntatoriDi(dimArea);
  return a64(piuDi * sizeof(uint8_t)) + a64(piuDi * sizeof(uint16_t));
}

ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti, uint8_t*& spazio,
                           size_t& dimSpazio) {
  if (!spazio || dimSpazio < spazioLista(blocco.dimArea())) return puntatoriDi(blocco, sconosciuti);
  const size_t piuDi = piuPuntatoriDi(blocco.dimArea());
  uint8_t* const tipi = spazio;
  uint16_t* const bersagli = reinterpret_cast<uint16_t*>(spazio + a64(piuDi));
  ListaPuntatori lista{decltype(ListaPuntatori::bersagli)(AllocatoreInSpazio<uint16_t>(bersagli, piuDi)),
                       decltype(ListaPuntatori::tipi)(AllocatoreInSpazio<uint8_t>(tipi, piuDi))};
  analisi(blocco, sconosciuti, lista);
  const size_t usati = a64(piuDi) + a64(lista.bersagli.size() * sizeof(uint16_t));
  spazio += usati;
  dimSpazio -= usati;
  return lista;
}

size_t IndiceRiferimenti::spazioMassimo(uint32_t dimArea) {
  // The words of the tables below: 3 per pointer, then as many as the
  // pointers or the positions (at most 65,536), and two.
  const size_t puntatori = piuPuntatoriDi(dimArea);
  return (size_t{3} * puntatori + std::max<size_t>(puntatori, LIMITE_BERSAGLIO) + 2) * sizeof(uint32_t);
}

IndiceRiferimenti::IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea, uint8_t* spazio, size_t dimSpazio)
    : limite_(std::min(dimArea, LIMITE_BERSAGLIO)) {
  // Only positions inside the data area can be marked: a target beyond it
  // has no item. The numbers are sorted by target, the numbers of one target
  // in ascending order (both sorts below are stable counting sorts over the
  // numbers in order).
  const auto& b = lista.bersagli;
  const uint16_t* const t = b.data();
  const size_t nb = b.size();
  // Pointers as many as a quarter of the positions they can aim at, or
  // more: one count per position, one pass that places them. Fewer: a table
  // as long as the pointers only, in two passes (the low byte of the
  // target, then the high byte).
  const bool perPosizione = size_t{4} * nb >= limite_;
  // Every table is written in full before it is read: left uninitialised.
  // The numbers, the positions (one more, see below), the first numbers
  // (one more, the end), then the counts per position or the scratch of the
  // first pass; each as long as the pointers (the m that aim inside the area
  // use them).
  const size_t dopo = perPosizione ? limite_ : nb;
  const size_t dim = somma(somma(size_t{3} * nb, dopo), 2) * sizeof(uint32_t);
  const bool proprio = !spazio || dim > dimSpazio;
  if (proprio) {
    blocco_ = memoria(dim);
    spazio = blocco_.get();
  }
  uint32_t* const numeri = reinterpret_cast<uint32_t*>(spazio);
  uint32_t* const distinti = numeri + nb;
  uint32_t* const primo = distinti + nb + 1;
  uint32_t* const resto = primo + nb + 1;
  if (!proprio) dopo_ = reinterpret_cast<uint8_t*>(resto);
  uint32_t m = 0;
  size_t k = 0;
  if (perPosizione) {
    uint32_t* const conta = resto;
    std::fill(conta, conta + limite_, uint32_t{0});
    // A data area of 64 KiB or more: every target, a 16-bit offset, lies
    // inside it, and the loops need not ask.
    const bool tutti = limite_ == LIMITE_BERSAGLIO;
    static_assert(LIMITE_BERSAGLIO == size_t{1} << 16);
    if (tutti) {
      for (size_t n = 0; n < nb; ++n) ++conta[t[n]];
      m = static_cast<uint32_t>(nb);
    } else {
      for (size_t n = 0; n < nb; ++n)
        if (t[n] < limite_) ++conta[t[n]], ++m;
    }
    // Each aimed-at position, in order, with the place of its first number;
    // its count becomes that place, where its numbers go. Written for every
    // position, and kept (k goes on) only for one that is aimed at: with
    // pointers as many as a quarter of the positions or more, whether the next
    // one is aimed at is as good as a coin toss, which a branch on it would
    // pay for at nearly every position. The slot after the last one kept
    // (distinti[m] at most, primo[m]) is written and later overwritten or
    // left: both tables have one place more.
    uint32_t somma = 0;
    for (uint32_t p = 0; p < limite_; ++p) {
      const uint32_t c = conta[p];
      distinti[k] = p;
      primo[k] = somma;
      conta[p] = somma;
      somma += c;
      k += c != 0;
    }
    if (tutti) {
      for (size_t n = 0; n < nb; ++n) numeri[conta[t[n]]++] = static_cast<uint32_t>(n);
    } else {
      for (size_t n = 0; n < nb; ++n)
        if (t[n] < limite_) numeri[conta[t[n]]++] = static_cast<uint32_t>(n);
    }
  } else {
    uint32_t* const perByteBasso = resto;
    // Both passes' counts at once: neither depends on the other's order.
    uint32_t basso[257] = {}, alto[257] = {};
    for (size_t n = 0; n < nb; ++n) {
      if (t[n] >= limite_) continue;
      ++basso[(t[n] & 0xFF) + 1];
      ++alto[(t[n] >> 8) + 1];
      ++m;
    }
    for (int i = 1; i < 257; ++i) {
      basso[i] += basso[i - 1];
      alto[i] += alto[i - 1];
    }
    for (size_t n = 0; n < nb; ++n)
      if (t[n] < limite_) perByteBasso[basso[t[n] & 0xFF]++] = static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < m; ++i) numeri[alto[t[perByteBasso[i]] >> 8]++] = perByteBasso[i];
    for (uint32_t i = 0; i < m; ++i) {
      const uint32_t x = t[numeri[i]];
      if (k == 0 || distinti[k - 1] != x) {
        distinti[k] = x;
        primo[k++] = i;
      }
    }
  }
  primo[k] = m;
  numeri_ = numeri;
  distinti_ = distinti;
  nDistinti_ = k;
  primo_ = primo;
}

const uint32_t* IndiceRiferimenti::bersagliDa(uint32_t pos) const {
  return std::lower_bound(distinti_, distinti_ + nDistinti_, pos);
}

std::pair<const uint32_t*, const uint32_t*> IndiceRiferimenti::a(uint32_t pos) const {
  const uint32_t* t = bersagliDa(pos);
  if (t == fineBersagli() || *t != pos) return {nullptr, nullptr};
  return a(t);
}

}  // namespace vl2dump
