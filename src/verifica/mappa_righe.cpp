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
  // The last line that starts at or before pos: the line of the last
  // answer or one of the two after it (places are mostly asked in order),
  // else found by halves.
  const auto dentro = [&](size_t k) { return inizi_[k] <= pos && (k + 1 == inizi_.size() || pos < inizi_[k + 1]); };
  size_t k = ultima_;
  if (!dentro(k) && !(k + 1 < inizi_.size() && dentro(++k)) && !(k + 1 < inizi_.size() && dentro(++k)))
    k = static_cast<size_t>(std::upper_bound(inizi_.begin(), inizi_.end(), pos) - inizi_.begin()) - 1;
  ultima_ = k;
  return {k + 1, pos - inizi_[k] + 1};
}

}  // namespace vl2dump
