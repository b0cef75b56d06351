#pragma once
// The document checked against the data file's own dump: it must be the dump
// of that data file (the same stanza labels, in order) with every ptr and ref
// element it had, each once, with its type; every other difference in the
// elements of a stanza is a warning. Characters, line breaks, <new/> and
// <wait/> are the translation and are only counted: the stanzas whose text
// differs.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vl2dump {

struct Impronta;
class RaccoltaProblemi;

struct ConfrontoConDati {
  bool fatto = false;      // the data file's dump was there to compare with
  bool appartiene = false;  // the document is a dump of that data file
  uint32_t stanzeModificate = 0;
  uint32_t stanzeDati = 0;
  // Commands of the document changed from the data file's, or added (each a
  // warning): the insert writes them as the document has them, which from a
  // document older than the data file undoes a patch of the game.
  uint32_t comandiCambiati = 0;
};

// Adds the problems to `v` (whose encoding is over). Without the data file's
// dump (`impronta` null), or for a document that is not its dump, only the
// pairing of the document's own ptr and ref elements is checked, and every
// problem of it is an error.
// The stanzas' text bytes are compared where their runs say: the data file's
// in `areaDati`, the document's in `areaDoc` (its new data area).
// `libero`, when the caller has it, is room free for the comparison's own
// tables while it runs (the room after the data file's text block); they
// take memory of their own when it is too small.
ConfrontoConDati confronta(RaccoltaProblemi& v, const Impronta* impronta, const uint8_t* areaDati,
                           const uint8_t* areaDoc, std::span<uint8_t> libero = {});

}  // namespace vl2dump
