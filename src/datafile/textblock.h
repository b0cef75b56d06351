#pragma once
// Reading the text block of a data file and splicing a new one in.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <vector>

// One stanza of a text block: its label and its extent in the data area.
struct Stanza {
  uint8_t etichetta[2];
  uint32_t inizio;  // data-area offset of the first byte
  uint32_t fine;    // data-area offset just past the last byte
};

struct BloccoTesto {
  std::vector<uint8_t> byte;  // the whole text block
  uint32_t H = 0;             // header size, offset of the data area
  std::vector<Stanza> stanze;

  const uint8_t* area() const { return byte.data() + H; }
  uint32_t dimArea() const { return static_cast<uint32_t>(byte.size()) - H; }
  // The stanza count the header size stands for.
  uint32_t numStanze() const { return (H - 8) / 4; }
};

// Lays out a loaded text block: takes H and the extent of every stanza.
// Every extent lies inside the data area. Returns 0, or 2 when the header size
// is below 8 or beyond the block.
int analizzaBloccoTesto(std::vector<uint8_t> byte, BloccoTesto& blocco);

// Reads the text block of an open data file and lays it out. Returns 0, 2 when
// the file is too short, the block lies outside it or a read fails, -1 when
// the block cannot be allocated.
int leggiBloccoTesto(FILE* dat, BloccoTesto& blocco);

// Reads the open data file `dat` into `immagine`, with the new text block
// (its pieces in order: the stanza table, then the data area) in place of the
// old one and the header words shifted by the change in size. Returns 0, 2
// when a seek, a size query or a read fails, when the data file cannot hold
// its header words before the text block or when the old text block runs
// past the end of the file, -1 when the image cannot be allocated.
int leggiConNuovoBlocco(FILE* dat, std::initializer_list<std::span<const uint8_t>> nuovoBlocco,
                        std::vector<uint8_t>& immagine);
