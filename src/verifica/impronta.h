#pragma once
// What the data file's own dump holds, element by element, without writing
// it out as text: the document that -e would write for the data file is what
// an edited document is checked against. Its characters are the translation
// and are only summed up per stanza; its command elements, ptr and ref
// elements are kept with their stanza.

#include <cstdint>
#include <string>
#include <vector>

#include "datafile/textblock.h"

// A command element (any element but ptr and ref) as its script bytes: the
// bytes that start the command, then its operand bytes. Two elements that
// write the same bytes are the same command (<pause/> and the op1D element
// with the value digits FF0F).
struct ComandoScritto {
  uint8_t elemento;  // index in `elementi`, for the messages
  uint8_t n;         // bytes used in `byte`
  uint8_t byte[8];
  bool operator==(const ComandoScritto& a) const;
};

// The element's text as the document shows it, without its line feed, e.g.
// <portrait num="0003"/>.
std::string testoComando(const ComandoScritto& c);

// A running sum of the text bytes of a stanza: two stanzas with the same
// text bytes in the same order have the same sum.
struct SommaTesto {
  uint64_t h = 0xcbf29ce484222325u;
  uint32_t n = 0;
  void aggiungi(uint8_t b) {
    h = (h ^ b) * 0x100000001b3u;
    ++n;
  }
  bool operator==(const SommaTesto&) const = default;
};

struct StanzaImpronta {
  uint8_t etichetta[2];
  uint32_t primoComando = 0, fineComandi = 0;  // its command elements in Impronta::comandi
  SommaTesto testo;
};

// What the dump of one pointer number holds: its ptr element (every number
// below the count has exactly one) and its ref elements (none when the
// pointer aims at no item start, more than one only when stanzas overlap).
struct PuntatoreImpronta {
  uint8_t tipo = 0;
  uint32_t stanza = 0;  // the stanza that holds the ptr element
  uint32_t nRef = 0;
  uint32_t stanzaRef = 0;  // the stanza of the first ref element
};

struct Impronta {
  std::vector<StanzaImpronta> stanze;
  std::vector<ComandoScritto> comandi;
  std::vector<PuntatoreImpronta> puntatori;  // by pointer number
};

// Walks the text block as the dump does (the same items, the same pointer
// numbers, the same ref elements before the same items).
Impronta improntaDi(const BloccoTesto& blocco);
