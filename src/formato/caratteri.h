#pragma once
// What one character of the document is. A character is one text byte of
// the data file, which the document writes as that byte's entry of the
// character table (`tbl`): most are one letter, a byte with no letter is
// the four characters {XX}, "{", "}" and "<" are {{, }} and <;, the line
// break is a line feed, and <new/> and <wait/> are a line feed and their
// mark. Everything that counts or cuts the game's text by characters (the
// PO units, a check of a text's length) counts by this one rule.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formato/tabella.h"

namespace vl2dump {

// The document text, between two elements of a stanza (line ends as single
// line feeds), of the character that starts at `i` (i < testo.size()): how
// many bytes of `testo` it takes, as the encoder reads the table there.
// A line feed that is not one of the two marks is one character (the line
// break; whether an element follows it is for the caller to see).
// Inline: the checks of a translation ask it at every special byte.
inline size_t lunghezzaCarattere(std::string_view d, size_t i) {
  const char c = d[i];
  if (c == '\n') {
    // Most line feeds are plain ones, or come before an element: a mark's
    // second and third bytes must follow.
    if (i + 2 >= d.size()) return 1;
    const char b1 = d[i + 1], b2 = d[i + 2];
    if ((b1 != tbl[BYTE_NEW][1] || b2 != tbl[BYTE_NEW][2]) && (b1 != tbl[BYTE_WAIT][1] || b2 != tbl[BYTE_WAIT][2]))
      return 1;
    for (const uint8_t b : {BYTE_NEW, BYTE_WAIT})
      if (d.compare(i, tbl[b].size(), tbl[b]) == 0) return tbl[b].size();
    return 1;
  }
  if (c == '{' && i + 3 < d.size() && d[i + 3] == '}' && d[i + 1] != '{') return 4;
  if ((c == '{' || c == '}' || c == '<') && i + 1 < d.size() && d[i + 1] == (c == '<' ? ';' : c)) return 2;
  return 1;
}

// What a byte's character is, beside its document text (tbl[b]).
struct Carattere {
  // In the notation of a PO file: UTF-8, and <new/> and <wait/> without the
  // line feed before them, so that a tool sees inline marks.
  char po[15];  // at most 7 bytes, the rest zeros: 8 can be copied at once
  uint8_t nPo;
  // It asks for a translation: anything but a code {XX}, a line break, a
  // space, <new/> and <wait/>.
  bool daTradurre;
  // The line feeds of its document text.
  uint8_t righe;

  std::string_view testoPo() const { return {po, nPo}; }
};
// The table of every byte value, made once.
const std::array<Carattere, 256>& caratteri();

}  // namespace vl2dump
