#include "dump/indice_riferimenti.h"

#include <algorithm>

#include "datafile/layout.h"

IndiceRiferimenti::IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea)
    : limite_(std::min(dimArea, layout::LIMITE_BERSAGLIO)), primo_(limite_ + 1, 0) {
  // Only positions inside the data area can be marked: a target beyond it
  // has no item, and leaving it out keeps the index as small as the area.
  for (uint16_t t : lista.bersagli)
    if (t < limite_) ++primo_[t + 1];
  for (size_t i = 1; i < primo_.size(); ++i) {
    if (primo_[i] != 0) distinti_.push_back(static_cast<uint32_t>(i - 1));
    primo_[i] += primo_[i - 1];
  }
  numeri_.resize(primo_.back());
  // Placing the numbers in ascending order moves every target's entry to
  // where the next target's numbers start; one shift puts them back.
  for (size_t n = 0; n < lista.bersagli.size(); ++n)
    if (lista.bersagli[n] < limite_) numeri_[primo_[lista.bersagli[n]]++] = static_cast<uint32_t>(n);
  std::copy_backward(primo_.begin(), primo_.end() - 1, primo_.end());
  primo_[0] = 0;
}

const uint32_t* IndiceRiferimenti::bersagliDa(uint32_t pos) const {
  // An index, not *end(): with no target at or after pos (or none at all)
  // there is no element to take the address of.
  return distinti_.data() + (std::lower_bound(distinti_.begin(), distinti_.end(), pos) - distinti_.begin());
}

std::pair<const uint32_t*, const uint32_t*> IndiceRiferimenti::a(uint32_t pos) const {
  if (pos >= limite_) return {nullptr, nullptr};
  const uint32_t* base = numeri_.data();
  return {base + primo_[pos], base + primo_[pos + 1]};
}
