#include "formato/composizione.h"

#include <algorithm>
#include <cstdint>

#include "comune/otto_byte.h"
#include "formato/codifica.h"

namespace vl2dump {

namespace {

struct Composizione {
  char32_t carattere, segno, composto;
};

#include "formato/composizioni.inc"

}  // namespace

char32_t componi(char32_t c, char32_t segno) {
  const Composizione chiave{c, segno, 0};
  const auto minore = [](const Composizione& a, const Composizione& b) {
    return a.carattere != b.carattere ? a.carattere < b.carattere : a.segno < b.segno;
  };
  const auto it = std::lower_bound(std::begin(COMPOSIZIONI), std::end(COMPOSIZIONI), chiave, minore);
  return it != std::end(COMPOSIZIONI) && it->carattere == c && it->segno == segno ? it->composto : 0;
}

bool segnoCheCompone(char32_t c) {
  return c >= SEGNI_COMBINANTI[0] && std::binary_search(std::begin(SEGNI_COMBINANTI), std::end(SEGNI_COMBINANTI), c);
}

bool componiUtf8(std::string_view t, std::string& out) {
  // Most texts have no combining mark at all: looked for first. Every mark
  // lies at U+0300 or above, so ASCII and the two-byte letters below it (the
  // accented Latin ones) are crossed without decoding.
  bool segni = false;
  static_assert(SEGNI_COMBINANTI[0] >= 0x300);
  for (size_t p = fineTestoComune(t, 0, 0xCC); p < t.size() && !segni; p = fineTestoComune(t, p, 0xCC)) {
    const CarattereUtf8 c = carattereUtf8(t, p, false);
    segni = c.n && segnoCheCompone(c.c);
    p += c.n ? c.n : 1;
  }
  if (!segni) return false;

  std::string r;
  r.reserve(t.size());
  for (size_t p = 0; p < t.size();) {
    const CarattereUtf8 c = carattereUtf8(t, p, true);
    if (c.n == 0) {  // not UTF-8: left for the reader to tell
      r += t[p++];
      continue;
    }
    char u[4];
    r.append(u, inUtf8(c.c, u));
    p += c.n;
  }
  // A composition is always shorter than its parts.
  if (r.size() == t.size()) return false;
  out = std::move(r);
  return true;
}

}  // namespace vl2dump
