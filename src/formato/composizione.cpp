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
  // Most texts have no combining mark at all: looked for first.
  bool segni = false;
  for (size_t p = 0; p < t.size() && !segni;) {
    if (p + 8 <= t.size() && !otto::alti(otto::leggi(t.data() + p))) {
      p += 8;
      continue;
    }
    const unsigned char b = static_cast<unsigned char>(t[p]);
    if (b < 0x80) {
      ++p;
      continue;
    }
    // Nor is a letter of two bytes below U+0300 (the accented Latin ones).
    static_assert(SEGNI_COMBINANTI[0] >= 0x300);
    if (b >= 0xC2 && b < 0xCC && p + 1 < t.size() && (static_cast<unsigned char>(t[p + 1]) & 0xC0) == 0x80) {
      p += 2;
      continue;
    }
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
