#pragma once
// Reading the text block of a data file and splicing a new one in.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include "comune/esito.h"
#include "filedati/disposizione.h"
#include "piattaforma/memoria.h"

namespace vl2dump {

// One stanza of a text block: its label and its extent in the data area.
struct Stanza {
  uint8_t etichetta[2];
  uint32_t inizio;  // data-area offset of the first byte
  uint32_t fine;    // data-area offset just past the last byte
};

struct BloccoTesto {
  Memoria byte;  // the whole text block (dimByte bytes), then the room asked for, if any
  uint32_t dimByte = 0;
  // Room after the block, in the same memory, for a caller's tables (see
  // caricaBloccoTesto): `dimRiserva` bytes from riserva(), 64-byte aligned.
  size_t dimRiserva = 0;
  uint32_t H = 0;             // header size, offset of the data area
  std::vector<Stanza> stanze;

  const uint8_t* inizio() const { return byte.get(); }
  uint32_t dim() const { return dimByte; }
  const uint8_t* area() const { return inizio() + H; }
  uint32_t dimArea() const { return dim() - H; }
  // The stanza count the header size stands for.
  uint32_t numStanze() const { return stanzeDellaTabella(H); }
  // The room after the block; nullptr when none was asked for.
  uint8_t* riserva() const { return dimRiserva ? byte.get() + inizioRiserva(dimByte) : nullptr; }
  static size_t inizioRiserva(uint32_t dim) { return (size_t{dim} + 63) & ~size_t{63}; }
};

// Lays out a loaded text block: takes H and the extent of every stanza.
// Every extent lies inside the data area. Ok, or Lettura when the header size
// is below 8 or beyond the block.
Esito analizzaBloccoTesto(const std::vector<uint8_t>& byte, BloccoTesto& blocco);

// Reads the text block of an open data file, into memory that the read is the
// first to touch (`letto`: nothing is filled with zeros first), and lays it
// out. Ok; Lettura when the file is too short, the block lies outside it, its
// stanza table does not fit in it or a read fails, with the reason in
// `perche`. Out of memory, it throws std::bad_alloc. With `riserva`, the
// memory of a block that is a large buffer anyway (and of a size a game's
// data file can have) goes on for riserva(dim) more bytes (dim: the block's
// size), which the caller fills (BloccoTesto::riserva, nullptr for any other
// block): tables made right after the block then share the large page it is
// read into (see memoria.h) instead of making one of their own.
Esito caricaBloccoTesto(FILE* dat, BloccoTesto& blocco, Causa& perche, size_t (*riserva)(uint32_t dim) = nullptr);

// What a rewrite needs to know of a data file before it touches it: its size
// and where its text block lies.
struct IntestazioneDati {
  uint64_t dimFile = 0;
  uint32_t dimBlocco = 0;  // the word at 120
  uint32_t posBlocco = 0;  // the word at 124
  // The file cannot hold the header words a rewrite adjusts.
  bool troppoCorto() const;
  // The text block starts before the end of those header words.
  bool bloccoNellIntestazione() const;
  // The text block runs past the end of the file.
  bool bloccoFuoriFile() const;
  // A rewrite can replace the text block.
  bool valida() const { return !troppoCorto() && !bloccoNellIntestazione() && !bloccoFuoriFile(); }
};

// The bytes of the data file after its old text block, which a rewrite keeps
// in memory. More than one object can hold in this process (a 32-bit
// program's address space: a data file of several GiB) throws
// std::bad_alloc, as running out of memory does, rather than wrap.
size_t dopoIlBlocco(const IntestazioneDati& intestazione);

// Reads the size and the header words of an open data file (the words at 120
// and 124 only when the file is long enough to hold them). False when a seek, a size
// query or a read fails.
bool leggiIntestazione(FILE* dat, IntestazioneDati& intestazione);

// The first word of the text block of an open data file whose header words
// are `intestazione`: the size of its stanza table (H_MINIMO plus DIM_VOCE a
// stanza), read without loading the block. False when the seek or the read
// fails.
bool leggiDimTabella(FILE* dat, const IntestazioneDati& intestazione, uint32_t& H);

// Why the data file `dat` cannot be dumped (`riscrittura` false: the two
// words at 120 and 124 must be in the file, and the text block inside it) or
// rewritten (the whole header must lie before the text block, see
// IntestazioneDati): a read error, or a header that no data file of the game
// has (Motivo::DatiRotti, with the detail). No reason when it can.
Causa controllaIntestazione(FILE* dat, IntestazioneDati& intestazione, bool riscrittura);

// Completes the data file image around a new text block of `nuovaDim`
// bytes that already lies at `immagine + intestazione.posBlocco`, in memory
// with room for the whole image (intestazione.dimFile - dimBlocco + nuovaDim bytes): reads the data
// file's bytes before and after the old text block into place and shifts the
// header words. `intestazione` is that of `dat`, and valid. Ok, or Lettura
// when a seek or a read fails.
Esito completaImmagine(FILE* dat, const IntestazioneDati& intestazione, uint8_t* immagine, size_t nuovaDim);

}  // namespace vl2dump
