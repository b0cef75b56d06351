#pragma once
// The dump: a text block turned into a dump document and a log.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/textblock.h"

// The pointer commands of a text block, in walking order: entry k is the
// pointer numbered k in the document.
struct ListaPuntatori {
  std::vector<uint16_t> bersagli;  // data-area offset each pointer aims at
  std::vector<uint8_t> tipi;       // 10 or 20
};

// Walks one stanza, appends its pointers to the list and reports unknown
// opcodes on the console.
int VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista);

// Finds, for a data-area offset, the pointers that aim at it (ascending
// numbers), without scanning the whole list.
class IndiceRiferimenti {
 public:
  // Targets are 16-bit offsets, so only positions below 65,536 (and below
  // the data area's size) can be aimed at.
  IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea);
  // Pointer numbers aiming at `pos`, as a [begin, end) range.
  std::pair<const uint32_t*, const uint32_t*> a(uint32_t pos) const;
  // The positions that pointers aim at, ascending, each once: from the
  // first one at or after `pos` up to fineBersagli().
  const uint32_t* bersagliDa(uint32_t pos) const;
  const uint32_t* fineBersagli() const { return distinti_.data() + distinti_.size(); }

 private:
  uint32_t limite_;                // positions from here on are never aimed at
  std::vector<uint32_t> distinti_;  // aimed-at positions, ascending
  std::vector<uint32_t> primo_;   // per target: index of its first number in numeri_
  std::vector<uint32_t> numeri_;  // pointer numbers sorted by target, then number
};

// Writes one stanza element into the document buffer (line ends as the
// platform stores them, see piattaforma::fineRiga) and the op03 lines into
// the log buffer.
int VLM2_dumpaTesto(std::string& documento, std::string& log, const BloccoTesto& blocco, const Stanza& stanza,
                    const ListaPuntatori& lista, const IndiceRiferimenti& indice);

// The whole dump of a laid-out text block into two text buffers.
int VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log);

// The dump operation: reads the text block of the data file `sorgente`,
// writes the document to `documento` as it is made (through one buffer of
// fixed size) and then the log to `logs`. Returns 0, 2 (read
// failure), -1 (allocation failure), 4 (the document could not be written) or
// 5 (the log could not be written).
int VLM2_dumpa(FILE* sorgente, FILE* documento);
