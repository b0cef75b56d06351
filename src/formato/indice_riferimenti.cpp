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

void VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista,
                       std::vector<uint8_t>* sconosciuti) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  bool soloCaratteri = false;
  for (uint32_t pos = inizio; pos < fine;) {
    const uint8_t b = area[pos];
    if (SEMPLICI.muti[b]) {
      // Every byte from 20 up is text that needs no report: passed over up
      // to the next byte below 20.
      pos = primoSotto20(area, pos + 1, fine);
      continue;
    }
    const Item item = itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == el::PTR) {
      lista.bersagli.push_back(leggi16(area + pos + 2));
      lista.tipi.push_back(area[pos + 1]);
    } else if (item.elemento == CARATTERE && daSegnalare(b) && sconosciuti) {
      sconosciuti->push_back(b);
    }
    lista.comandi += item.elemento != CARATTERE;
    pos += item.byte;
  }
}

ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti) {
  ListaPuntatori lista;
  // Room for as many pointers as the data area can hold (four bytes each),
  // at once: the lists never move while they grow, and the room they do not
  // use is never touched.
  const size_t piuDi = blocco.dimArea() / elementi[el::PTR].lunghezza() + 1;
  lista.bersagli.reserve(piuDi);
  lista.tipi.reserve(piuDi);
  for (const Stanza& s : blocco.stanze) VLM2_analisiTesto(blocco, s.inizio, s.fine, lista, sconosciuti);
  return lista;
}

IndiceRiferimenti::IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea)
    : limite_(std::min(dimArea, LIMITE_BERSAGLIO)) {
  // Only positions inside the data area can be marked: a target beyond it
  // has no item. Every table here is as long as the pointers, not as the
  // positions they could aim at.
  const std::vector<uint16_t>& b = lista.bersagli;
  // Sorted by target in two stable counting passes, its low byte then its
  // high byte: the numbers of one target stay in ascending order.
  uint32_t inizio[257] = {};
  for (uint16_t t : b)
    if (t < limite_) ++inizio[(t & 0xFF) + 1];
  for (int i = 1; i < 257; ++i) inizio[i] += inizio[i - 1];
  // Every table is written in full before it is read: left uninitialised.
  // The scratch of the first pass, then the numbers, the positions and the
  // first numbers (one more, the end).
  const uint32_t m = inizio[256];
  blocco_ = memoria(somma(size_t{4} * sizeof(uint32_t) * m, sizeof(uint32_t)));
  uint32_t* const perByteBasso = reinterpret_cast<uint32_t*>(blocco_.get());
  uint32_t* const numeri = perByteBasso + m;
  uint32_t* const distinti = numeri + m;
  uint32_t* const primo = distinti + m;
  for (size_t n = 0; n < b.size(); ++n)
    if (b[n] < limite_) perByteBasso[inizio[b[n] & 0xFF]++] = static_cast<uint32_t>(n);
  std::fill(std::begin(inizio), std::end(inizio), 0);
  for (uint32_t i = 0; i < m; ++i) ++inizio[(b[perByteBasso[i]] >> 8) + 1];
  for (int i = 1; i < 257; ++i) inizio[i] += inizio[i - 1];
  for (uint32_t i = 0; i < m; ++i) numeri[inizio[b[perByteBasso[i]] >> 8]++] = perByteBasso[i];
  size_t k = 0;
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t t = b[numeri[i]];
    if (k == 0 || distinti[k - 1] != t) {
      distinti[k] = t;
      primo[k++] = i;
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
