#include "verifica/mappa_righe.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl2dump {

Posizione MappaRighe::operator()(size_t pos) const {
  if (inizi_.empty()) {
    inizi_.push_back(0);
    const char* const t = testo_.data();
    const size_t n = testo_.size();
    size_t i = 0;
#if defined(__SSE2__)
    // Sixteen characters at a time: a document's lines are short, and one
    // search per line would cost more than the line.
    const __m128i lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
      unsigned m = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i)), lf)));
      for (; m != 0; m &= m - 1) inizi_.push_back(i + static_cast<size_t>(std::countr_zero(m)) + 1);
    }
#endif
    for (; i < n; ++i)
      if (t[i] == '\n') inizi_.push_back(i + 1);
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

namespace {

// The line feeds in t[da, a), and the last one's place (npos: none).
size_t contaA(std::string_view t, size_t da, size_t a, size_t& ultimo) {
  const char* const p = t.data();
  size_t n = 0, i = da;
  ultimo = std::string_view::npos;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= a; i += 16) {
    const unsigned m = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), lf)));
    if (m == 0) continue;
    ultimo = i + 31 - static_cast<size_t>(std::countl_zero(m));
    for (unsigned k = m; k != 0; k &= k - 1) ++n;  // a line feed or two: no popcount call
  }
#endif
  for (; i < a; ++i)
    if (p[i] == '\n') {
      ++n;
      ultimo = i;
    }
  return n;
}

}  // namespace

Posizione ContaRighe::operator()(size_t pos) {
  const size_t fine = std::min(pos, testo_.size());
  size_t ultimo;
  if (pos >= pos_) {
    riga_ += contaA(testo_, std::min(pos_, testo_.size()), fine, ultimo);
    if (ultimo != std::string_view::npos) inizio_ = ultimo + 1;
  } else {
    riga_ -= contaA(testo_, fine, std::min(pos_, testo_.size()), ultimo);
    const size_t prima = fine == 0 ? std::string_view::npos : testo_.rfind('\n', fine - 1);
    inizio_ = prima == std::string_view::npos ? 0 : prima + 1;
  }
  pos_ = pos;
  return {riga_, pos - inizio_ + 1};
}

}  // namespace vl2dump
