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

// The character of the well-formed sequence of n bytes at p (n from 2 to 4).
char32_t decodifica(std::string_view t, size_t p, size_t n) {
  char32_t c = static_cast<unsigned char>(t[p]) & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(t[p + i]) & 0x3F);
  return c;
}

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
  // Most texts have no combining mark at all: looked for first.
  bool segni = false;
  for (size_t p = 0; p < t.size() && !segni;) {
    if (p + 8 <= t.size() && !otto::alti(otto::leggi(t.data() + p))) {
      p += 8;
      continue;
    }
    const size_t n = sequenzaUtf8(t, p);
    segni = n && segnoCheCompone(decodifica(t, p, n));
    p += n ? n : 1;
  }
  if (!segni) return false;

  std::string r;
  r.reserve(t.size());
  for (size_t p = 0; p < t.size();) {
    const unsigned char b = static_cast<unsigned char>(t[p]);
    size_t n = b < 0x80 ? 1 : sequenzaUtf8(t, p);
    if (n == 0) {  // not UTF-8: left for the reader to tell
      r += t[p++];
      continue;
    }
    char32_t c = n == 1 ? b : decodifica(t, p, n);
    p += n;
    for (;;) {
      const size_t m = p < t.size() ? sequenzaUtf8(t, p) : 0;
      if (!m) break;
      const char32_t segno = decodifica(t, p, m);
      if (!segnoCheCompone(segno)) break;
      const char32_t composto = componi(c, segno);
      if (!composto) break;
      c = composto;
      p += m;
    }
    char u[4];
    r.append(u, inUtf8(c, u));
  }
  // A composition is always shorter than its parts.
  if (r.size() == t.size()) return false;
  out = std::move(r);
  return true;
}

}  // namespace vl2dump
