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
      ++pos;
      // Every byte from 20 up is text that needs no report: pass over whole
      // words of them.
      while (pos + 8 <= fine && !otto::sotto(otto::leggi(reinterpret_cast<const char*>(area + pos)), 0x20)) pos += 8;
      continue;
    }
    const Item item = itemA(area, dimArea, pos, soloCaratteri);
    if (item.elemento == el::PTR) {
      lista.bersagli.push_back(leggi16(area + pos + 2));
      lista.tipi.push_back(area[pos + 1]);
    } else if (item.elemento == CARATTERE && daSegnalare(b) && sconosciuti) {
      sconosciuti->push_back(b);
    }
    pos += item.byte;
  }
}

ListaPuntatori puntatoriDi(const BloccoTesto& blocco, std::vector<uint8_t>* sconosciuti) {
  ListaPuntatori lista;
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
  // Both arrays are written in full before they are read: left
  // uninitialised.
  const uint32_t m = inizio[256];
  const std::unique_ptr<uint32_t[]> perByteBasso(new uint32_t[m]);
  for (size_t n = 0; n < b.size(); ++n)
    if (b[n] < limite_) perByteBasso[inizio[b[n] & 0xFF]++] = static_cast<uint32_t>(n);
  std::fill(std::begin(inizio), std::end(inizio), 0);
  for (uint32_t i = 0; i < m; ++i) ++inizio[(b[perByteBasso[i]] >> 8) + 1];
  for (int i = 1; i < 257; ++i) inizio[i] += inizio[i - 1];
  numeri_.reset(new uint32_t[m]);
  for (uint32_t i = 0; i < m; ++i) numeri_[inizio[b[perByteBasso[i]] >> 8]++] = perByteBasso[i];
  distinti_.reserve(m);
  primo_.reserve(m + 1);
  for (uint32_t i = 0; i < m; ++i) {
    const uint32_t t = b[numeri_[i]];
    if (distinti_.empty() || distinti_.back() != t) {
      distinti_.push_back(t);
      primo_.push_back(static_cast<uint32_t>(i));
    }
  }
  primo_.push_back(m);
}

const uint32_t* IndiceRiferimenti::bersagliDa(uint32_t pos) const {
  // An index, not *end(): with no target at or after pos (or none at all)
  // there is no element to take the address of.
  return distinti_.data() + (std::lower_bound(distinti_.begin(), distinti_.end(), pos) - distinti_.begin());
}

std::pair<const uint32_t*, const uint32_t*> IndiceRiferimenti::a(uint32_t pos) const {
  const uint32_t* t = bersagliDa(pos);
  if (t == fineBersagli() || *t != pos) return {nullptr, nullptr};
  return a(t);
}

}  // namespace vl2dump
