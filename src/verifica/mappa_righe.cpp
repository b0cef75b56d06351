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
  // The last line that starts at or before pos.
  const auto it = std::upper_bound(inizi_.begin(), inizi_.end(), pos) - 1;
  return {static_cast<size_t>(it - inizi_.begin()) + 1, pos - *it + 1};
}

}  // namespace vl2dump
