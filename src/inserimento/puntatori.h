#pragma once
// The pointers of the document being inserted: where each ptr element's slot
// went and where each ref element's item went, filled by the stanza encoder
// and read once by the pointer fix-up.

#include <cstdint>
#include <vector>

#include "piattaforma/memoria.h"

namespace vl2dump {

// A ptr element met by the encoder: its number and the data-area position of
// its two-byte slot.
struct Puntatore {
  uint16_t num;
  uint32_t slot;
};

constexpr uint32_t NESSUN_REF = 0xFFFFFFFFu;

struct TabellePuntatori {
  // Every ptr element of the document, in document order.
  Lista<Puntatore> ptr;
  // For every pointer number the data-area position of the item that
  // followed its ref element, or NESSUN_REF when the number had none. Only
  // as long as the highest number met.
  Lista<uint32_t> ref;
  // ptr and ref elements met (not distinct numbers).
  uint32_t numPtr = 0;
  uint32_t numRef = 0;

  void segnaRiferimento(uint16_t num, uint32_t pos) {
    if (num >= ref.size()) ref.resize(num + 1u, NESSUN_REF);
    ref[num] = pos;
    ++numRef;
  }
  uint32_t riferimento(uint16_t num) const { return num < ref.size() ? ref[num] : NESSUN_REF; }
};

// Writes into every pointer slot the data-area position of the ref element
// with the pointer's number (0 when there is none). Returns the number of
// slots filled. (Whether the document had as many ref as ptr elements is for
// the caller to tell: numRef, numPtr.)
int VLM2_aggiornaPtr(uint8_t* area, const TabellePuntatori& tabelle);

}  // namespace vl2dump
