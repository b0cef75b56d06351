#pragma once
// Synthetic data files for the benchmark: a text block of a chosen data-area
// size and pointer count, filled with script that looks like the game's
// (portraits, text runs with line breaks, waits, a sprinkling of other
// commands), laid out as the insert run writes it, so that a dump followed by
// an insert of the unchanged document gives the same text block back.

#include <cstdint>
#include <vector>

namespace banco {

// The largest data area whose every stanza start fits the stanza table:
// starts are stored divided by 8 in 16 bits.
constexpr uint32_t AREA_MASSIMA = 0xFFFFu * 8u;  // 524,280
// Pointer numbers are four hexadecimal digits in the document.
constexpr uint32_t PUNTATORI_MASSIMI = 0x10000u;

struct Opzioni {
  uint32_t dimArea = AREA_MASSIMA;  // bytes of the data area (rounded down to a multiple of 8)
  uint32_t numPuntatori = 0;        // pointer commands, spread evenly over the area
  uint32_t seme = 1;                // the same seed gives the same file
};

// The whole data file: a 256-byte header with the words a rewrite touches,
// the text block, then a tail section. Pointers aim at item starts below
// 64 KiB. Throws std::invalid_argument when the pointers cannot fit.
std::vector<uint8_t> generaFileDati(const Opzioni& o);

// The text block alone (the same one generaFileDati wraps).
std::vector<uint8_t> generaBloccoTesto(const Opzioni& o);

}  // namespace banco
