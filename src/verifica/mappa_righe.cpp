#include "verifica/mappa_righe.h"

#include <algorithm>
#include <cstring>

namespace vl2dump {

Posizione MappaRighe::operator()(size_t pos) const {
  if (inizi_.empty()) {
    inizi_.push_back(0);
    const char* t = testo_.data();
    const char* const fine = t + testo_.size();
    while (t != fine) {
      const void* a = std::memchr(t, '\n', static_cast<size_t>(fine - t));
      if (!a) break;
      t = static_cast<const char*>(a) + 1;
      inizi_.push_back(static_cast<size_t>(t - testo_.data()));
    }
  }
  // The last line that starts at or before pos. Places are mostly asked in
  // order, a few lines apart: from the line of the last answer, steps of
  // 1, 2, 4, ... lines forward until one starts after pos, then halves
  // between the last two; a place before that line is found by halves.
  const size_t n = inizi_.size();
  size_t k;
  if (inizi_[ultima_] <= pos) {
    size_t basso = ultima_, passo = 1;
    while (basso + passo < n && inizi_[basso + passo] <= pos) {
      basso += passo;
      passo *= 2;
    }
    const size_t alto = std::min(n, basso + passo);
    k = static_cast<size_t>(std::upper_bound(inizi_.begin() + static_cast<std::ptrdiff_t>(basso),
                                             inizi_.begin() + static_cast<std::ptrdiff_t>(alto), pos) -
                            inizi_.begin()) - 1;
  } else {
    k = static_cast<size_t>(std::upper_bound(inizi_.begin(), inizi_.begin() + static_cast<std::ptrdiff_t>(ultima_), pos) -
                            inizi_.begin()) - 1;
  }
  ultima_ = k;
  return {k + 1, pos - inizi_[k] + 1};
}

}  // namespace vl2dump
