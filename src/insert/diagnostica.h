#pragma once
// What the stanza encoder meets while it encodes a document, with the place
// of each thing in the document text: the problems, and the elements that the
// checks across stanzas need (stanza starts, ptr and ref numbers).
//
// A place is an offset into the text handed to the encoder, whose line ends
// are single line feeds. An element's place is that of its "<" (the line feed
// in front of it belongs to the line before); a character's place is its own.
//
// The insert run gives the encoder no observer and keeps its own console
// messages; a check of the document (-v) collects everything here and lets
// the encoder go on wherever it can.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class Diagnostica {
 public:
  virtual ~Diagnostica() = default;

  // A stanza start element matched: its label and the data-area offset at
  // which its bytes begin.
  virtual void stanza(size_t /*pos*/, const uint8_t* /*etichetta*/, uint32_t /*inizio*/) {}
  // A ptr element: its number and the data-area position of its slot.
  virtual void puntatore(size_t /*pos*/, uint16_t /*num*/, uint32_t /*slot*/) {}
  // A ref element: its number and the data-area position it marks.
  virtual void riferimento(size_t /*pos*/, uint16_t /*num*/, uint32_t /*bersaglio*/) {}

  // A character that neither an element nor the character table explains;
  // it is dropped.
  virtual void carattereNonValido(size_t /*pos*/, uint8_t /*c*/) {}
  // No stanza start element where a stanza must begin. `pos` is where the
  // encoder looked: normally the line feed that ends the line before.
  virtual void inizioStanzaNonValido(size_t /*pos*/) {}
  // The stanza starting at `pos` has no end element: the next stanza start,
  // the root end or the end of the text comes first, at `fine`.
  virtual void stanzaSenzaFine(size_t /*pos*/, const uint8_t* /*etichetta*/, size_t /*fine*/) {}
  // A ref element marks a position that a 16-bit pointer cannot hold. The
  // element is still reported through riferimento().
  virtual void riferimentoOltreLimite(size_t /*pos*/, uint16_t /*num*/, uint32_t /*bersaglio*/) {}
};

// Line and column of a place, both from 1. Columns count bytes, which in a
// Windows-1252 document are characters.
struct Posizione {
  size_t riga;
  size_t colonna;
};

// Turns places in a document text into lines and columns. The text is the one
// the encoder saw (line ends as single line feeds): a CR LF of the saved file
// became its line feed, and a CR is only ever dropped right before a line
// feed, so the column inside a line is the same in the saved file. A CR on
// its own is not a line end.
class MappaRighe {
 public:
  explicit MappaRighe(std::string_view testo);
  Posizione operator()(size_t pos) const;

 private:
  std::vector<size_t> inizi_;  // offset of the first character of every line
};
