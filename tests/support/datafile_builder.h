#pragma once
// Small data files made in the tests: a text block laid out from stanzas,
// wrapped in a header and followed by other sections.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace prova {

using Byte = std::vector<uint8_t>;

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
  uint32_t posBlocco = 256;   // offset of the text block (the header is 0 to 255)
  Byte coda = {'C', 'O', 'D', 'A', 1, 2, 3};  // bytes after the text block
  // Section words at 132 + 8*i: 0 for absent ones, otherwise just past the
  // text block (plus i).
  uint16_t sezioniPresenti = 0x2D5;  // bit i: section i present
  uint32_t sezioneExtra = 0;         // the word at 232, 0 = "after the block"
};

// The whole data file: a header of recognisable bytes with the words at 120,
// 124, 132..204 and 232 set, then the text block, then the tail.
Byte fileDati(const Byte& blocco, const OpzioniFile& o = {});

uint32_t leggi32(const Byte& b, size_t pos);

// A random script generator for round trips: stanzas made of whole items
// (commands, pointers aiming at item starts below 64 KiB, text bytes).
struct Generato {
  std::vector<StanzaProva> stanze;  // labels only: the script bytes are in the block
  Byte blocco;     // canonical, or with gaps when `canonico` is false
  bool canonico;
};
Generato generaCasuale(std::mt19937& rng, bool canonico, int maxStanze = 6, int maxItem = 40);

// Files and folders.
Byte leggiFile(const std::string& percorso);
void scriviFile(const std::string& percorso, const Byte& dati);
void scriviFile(const std::string& percorso, const std::string& dati);
std::string leggiTesto(const std::string& percorso);
bool esiste(const std::string& percorso);

}  // namespace prova
