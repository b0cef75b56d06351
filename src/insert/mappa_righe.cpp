#include "insert/mappa_righe.h"

#include <algorithm>

MappaRighe::MappaRighe(std::string_view testo) {
  inizi_.push_back(0);
  for (size_t i = 0; i < testo.size(); ++i)
    if (testo[i] == '\n') inizi_.push_back(i + 1);
}

Posizione MappaRighe::operator()(size_t pos) const {
  // The last line that starts at or before pos.
  const auto it = std::upper_bound(inizi_.begin(), inizi_.end(), pos) - 1;
  return {static_cast<size_t>(it - inizi_.begin()) + 1, pos - *it + 1};
}
