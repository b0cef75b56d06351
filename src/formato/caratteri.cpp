/*
 * Turns each byte's Windows-1252 table entry into its PO form and counting flags, once, on first
 * request.
 */
#include "formato/caratteri.h"

#include "formato/codifica.h"
#include "formato/tabella.h"

namespace vl2dump {

namespace {

std::array<Carattere, 256> prepara() {
  std::array<Carattere, 256> t{};
  for (int b = 0; b < 256; ++b) {
    Carattere& c = t[b];
    std::string_view testo = tbl[b];
    const bool segno = b == BYTE_NEW || b == BYTE_WAIT;
    if (segno) testo.remove_prefix(1);  // the line feed before the mark
    for (const char x : testo) {
      // Bytes from 80 up are re-encoded: E0 becomes C3 A0, so nPo grows by 2.
      if (static_cast<unsigned char>(x) < 0x80) c.po[c.nPo++] = x;
      else c.nPo = static_cast<uint8_t>(c.nPo + inUtf8(daWindows1252(static_cast<uint8_t>(x)), c.po + c.nPo));
    }
    // Counts over the whole entry, not testo, so the line feed cut from a mark still counts.
    for (const char x : tbl[b]) c.righe = static_cast<uint8_t>(c.righe + (x == '\n'));
    // The size test keeps the two-byte "{{" translatable.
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
