#include "formato/caratteri.h"

#include "formato/codifica.h"
#include "formato/tabella.h"

namespace vl2dump {

size_t lunghezzaCarattere(std::string_view d, size_t i) {
  const char c = d[i];
  if (c == '\n') {
    // Most line feeds are plain ones: a mark's second byte must follow.
    if (i + 1 >= d.size() || (d[i + 1] != tbl[BYTE_NEW][1] && d[i + 1] != tbl[BYTE_WAIT][1])) return 1;
    for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
      if (d.compare(i, tbl[b].size(), tbl[b]) == 0) return tbl[b].size();
    return 1;
  }
  if (c == '{' && i + 3 < d.size() && d[i + 3] == '}' && d[i + 1] != '{') return 4;
  if ((c == '{' || c == '}' || c == '<') && i + 1 < d.size() && d[i + 1] == (c == '<' ? ';' : c)) return 2;
  return 1;
}

namespace {

std::array<Carattere, 256> prepara() {
  std::array<Carattere, 256> t{};
  for (int b = 0; b < 256; ++b) {
    Carattere& c = t[b];
    std::string_view testo = tbl[b];
    const bool segno = b == BYTE_NEW || b == BYTE_WAIT;
    if (segno) testo.remove_prefix(1);  // the line feed before the mark
    for (const char x : testo) {
      if (static_cast<unsigned char>(x) < 0x80) c.po[c.nPo++] = x;
      else c.nPo = static_cast<uint8_t>(c.nPo + inUtf8(daWindows1252(static_cast<uint8_t>(x)), c.po + c.nPo));
    }
    for (const char x : tbl[b]) c.righe = static_cast<uint8_t>(c.righe + (x == '\n'));
    const bool codice = tbl[b].size() == 4 && tbl[b][0] == '{';
    c.daTradurre = !(codice || segno || tbl[b] == "\n" || tbl[b] == " ");
  }
  return t;
}

}  // namespace

const std::array<Carattere, 256>& caratteri() {
  static const std::array<Carattere, 256> t = prepara();
  return t;
}

}  // namespace vl2dump
