#pragma once
// Data files built byte by byte for the tests, the fuzz targets and the
// benchmark: a text block laid out from stanzas (as the insert run lays it
// out, or freely), wrapped in a data file with the header words the tool
// reads and shifts, and filled by a random script generator (round trips)
// or a synthetic one that looks like the game's script (benchmark).
//
// It writes the format from its own description, not through the tool's
// code, so that what it builds can be set against what the tool makes. It
// needs nothing but the standard library.
//
// Data file header words (byte offsets, little-endian):
//   120  u32  size of the text block
//   124  u32  offset of the text block
//   132 + 8*i, i = 0..9  u32  offsets of ten further sections (0 = absent)
//   232  u32  offset of one more section
// Text block:
//   0          u32  header size H = 8 + 4*N, also where the data area starts
//   4 + 4*i    2 bytes  label of stanza i
//   6 + 4*i    u16  start of stanza i in the data area, in units of 8 bytes
//   H - 4      u32  terminator 0xFFFFFFFF
//   H ...      data area

#include <cstddef>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace costruttore {

using Byte = std::vector<uint8_t>;

// Little-endian words in a byte buffer.
uint32_t leggi32(const uint8_t* p);
uint32_t leggi32(const Byte& b, size_t pos);
void scrivi16(Byte& b, size_t pos, uint16_t v);
void scrivi32(Byte& b, size_t pos, uint32_t v);

struct StanzaProva {
  uint8_t etichetta[2];
  Byte script;
};

// The layout the insert run writes: stanzas in table order, each at the next
// multiple of 8, zeros in between, the data area's length a multiple of 8.
Byte bloccoCanonico(const std::vector<StanzaProva>& stanze);

// A text block with the given entries (label, start / 8) over a given data
// area, laid out as the caller says.
Byte bloccoLibero(const std::vector<std::pair<uint16_t, uint16_t>>& voci, const Byte& area);

// Layout of the data file around the text block.
struct OpzioniFile {
  uint32_t posBlocco = 256;                   // offset of the text block (the header is 0 to 255)
  uint8_t riempimento = 0xA0;                 // header byte i is riempimento ^ i, so a moved byte shows
  Byte coda = {'C', 'O', 'D', 'A', 1, 2, 3};  // bytes after the text block
  // Section words at 132 + 8*i: 0 for absent ones, otherwise just past the
  // text block plus passoSezioni * i.
  uint16_t sezioniPresenti = 0x2D5;  // bit i: section i present
  uint32_t passoSezioni = 1;
  uint32_t sezioneExtra = 0;  // the word at 232
};

// The whole data file: a header of recognisable bytes with the words at 120,
// 124, 132..204 and 232 set (those that fit before the text block), then the
// text block, then the tail.
Byte fileDati(const Byte& blocco, const OpzioniFile& o = {});

// A random script generator for round trips: stanzas made of whole items
// (commands, pointers aiming at item starts below 64 KiB, text bytes). The
// same generator state gives the same block.
struct Generato {
  std::vector<StanzaProva> stanze;  // labels only: the script bytes are in the block
  Byte blocco;                      // canonical, or with gaps when `canonico` is false
  bool canonico;
};
Generato generaCasuale(std::mt19937& rng, bool canonico, int maxStanze = 6, int maxItem = 40);

// Synthetic data files for timing: a text block of a chosen data-area size
// and pointer count, filled with script that looks like the game's
// (portraits, text runs with line breaks, waits, a sprinkling of other
// commands), laid out as the insert run writes it, so that a dump followed by
// an insert of the unchanged document gives the same text block back.

// The largest data area whose every stanza start fits the stanza table:
// starts are stored divided by 8 in 16 bits.
constexpr uint32_t AREA_MASSIMA = 0xFFFFu * 8u;  // 524,280
// Pointer numbers are four hexadecimal digits in the document.
constexpr uint32_t PUNTATORI_MASSIMI = 0x10000u;

struct OpzioniSintetiche {
  uint32_t dimArea = AREA_MASSIMA;  // bytes of the data area (rounded down to a multiple of 8)
  uint32_t numPuntatori = 0;        // pointer commands, spread evenly over the area
  uint32_t seme = 1;                // the same seed gives the same file
};

// The text block alone. Pointers aim at item starts below 64 KiB. Throws
// std::invalid_argument when the pointers cannot fit.
Byte bloccoSintetico(const OpzioniSintetiche& o);

// The whole data file: a 256-byte header with the words a rewrite touches,
// the text block of bloccoSintetico, then a 4 KiB tail section.
Byte fileSintetico(const OpzioniSintetiche& o);

}  // namespace costruttore
