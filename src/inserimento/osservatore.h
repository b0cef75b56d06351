#pragma once
// What the stanza encoder meets while it encodes a document, with the place
// of each thing in the document text: the problems, and the elements that the
// checks across stanzas need (stanza starts, ptr and ref numbers). The encoder
// always reports to an observer: the one pipeline of -c and -v reports to
// verifica/raccolta.h, which collects everything and lets the encoder go on
// wherever it can.
//
// A place is an offset into the text handed to the encoder, whose line ends
// are single line feeds. An element's place is that of its "<" (the line feed
// in front of it belongs to the line before); a character's place is its own.

#include <cstddef>
#include <cstdint>

namespace vl2dump {

class Osservatore {
 public:
  virtual ~Osservatore() = default;

  // A stanza start element matched: its label and the data-area offset at
  // which its bytes begin.
  virtual void stanza(size_t /*pos*/, const uint8_t* /*etichetta*/, uint32_t /*inizio*/) {}
  // A ptr element: its type, its number and the data-area position of its
  // slot.
  virtual void puntatore(size_t /*pos*/, uint8_t /*tipo*/, uint16_t /*num*/, uint32_t /*slot*/) {}
  // A ref element: its type, its number and the data-area position it marks.
  virtual void riferimento(size_t /*pos*/, uint8_t /*tipo*/, uint16_t /*num*/, uint32_t /*bersaglio*/) {}
  // A command element (any element but ptr and ref): its index in
  // `elementi`, its operand bytes, and the data-area offset of its bytes.
  virtual void comando(size_t /*pos*/, uint8_t /*elemento*/, const uint8_t* /*operandi*/, uint32_t /*inizio*/) {}
  // The stanza's end element, and the data length before the padding.
  virtual void fineStanza(size_t /*pos*/, uint32_t /*fineDati*/) {}

  // A character that neither an element nor the character table explains;
  // it is dropped.
  virtual void carattereNonValido(size_t pos, uint8_t c) = 0;
  // An element (or <new/>, <wait/>) that does not start its line: its "<" at
  // `pos`, its `n` characters. True lets it count as the element, told as a
  // problem; false leaves its "<" an invalid character, as any other.
  virtual bool elementoFuoriRiga(size_t /*pos*/, size_t /*n*/) { return false; }
  // No stanza start element where a stanza must begin. `pos` is where the
  // encoder looked: normally the line feed that ends the line before.
  virtual void inizioStanzaNonValido(size_t pos) = 0;
  // The stanza starting at `pos` has no end element: the next stanza start,
  // the root end or the end of the text comes first, at `fine`.
  virtual void stanzaSenzaFine(size_t pos, const uint8_t* etichetta, size_t fine) = 0;
  // A stanza would start at a data-area offset the stanza table cannot hold
  // (start / 8 in 16 bits). True stops the encoding there.
  virtual bool stanzaOltreLimite(size_t pos, const uint8_t* etichetta, uint32_t inizio) = 0;
  // A ref element marks a position that a 16-bit pointer cannot hold. True
  // stops the encoding there; otherwise the element is still recorded and
  // reported through riferimento().
  virtual bool riferimentoOltreLimite(size_t pos, uint8_t tipo, uint16_t num, uint32_t bersaglio) = 0;
  // Whether a stanza whose end element is missing ends where the next stanza
  // start or the root end begins (so that the next stanza can be checked), or
  // runs on to the end of the text.
  virtual bool chiudeStanzeInterrotte() const = 0;
};

}  // namespace vl2dump
