// The synthetic generator of the benchmark: script that looks like the game's,
// laid out as the insert run lays it out.

#include <stdexcept>

#include "costruttore/costruttore.h"

namespace costruttore {

namespace {

// Pointer targets are 16-bit data-area offsets.
constexpr uint32_t LIMITE_BERSAGLIO = 0x10000u;

// Text bytes as a translator sees them: mostly lower-case letters and spaces,
// some capitals and punctuation, and now and then a byte the document has to
// escape (22, 3C, 7B, 7D) or an accented letter.
const char ALFABETO[] =
    "eeeeeeeaaaaaoooooiiiiinnnnrrrrttttsssslllcccdduuummpphgvbfzq       "
    "      ,,..!?'-EALTSMIPGOVCDN0123456789\x22\x3C\x7B\x7D\xE8\xE9\xE0\xF9\x94";

struct Scrittore {
  std::vector<uint8_t>& area;
  std::vector<uint32_t>& inizi;  // item starts that a pointer may aim at (below 64 KiB)
  std::mt19937& rng;

  uint32_t pos() const { return static_cast<uint32_t>(area.size()); }
  unsigned caso(unsigned n) { return rng() % n; }
  uint8_t byteCaso() { return static_cast<uint8_t>(rng()); }

  void item(std::initializer_list<uint8_t> byte) {
    if (pos() < LIMITE_BERSAGLIO) inizi.push_back(pos());
    area.insert(area.end(), byte);
  }
  void carattere() { item({static_cast<uint8_t>(ALFABETO[caso(sizeof ALFABETO - 1)])}); }

  // One command that is not text, as the game's scripts scatter them.
  void comando() {
    switch (caso(8)) {
      case 0: item({0x04, byteCaso()}); break;
      case 1: item({0x05, byteCaso(), byteCaso()}); break;
      case 2: item({0x07, byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso()}); break;
      case 3: item({0x0A, byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso()}); break;
      case 4: item({0x10, byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso(), byteCaso()}); break;
      case 5: item({0x03, 0x30, byteCaso(), byteCaso()}); break;  // an op03 that is no pointer
      case 6: item({0x1D, 0xFF, 0x0F}); break;                    // pause
      default: item({0x1D, 0x01, byteCaso(), byteCaso()}); break;
    }
  }
};

}  // namespace

Byte bloccoSintetico(const OpzioniSintetiche& o) {
  const uint32_t dimArea = o.dimArea & ~7u;
  const uint32_t P = o.numPuntatori;
  if (dimArea < 64 || dimArea > AREA_MASSIMA) throw std::invalid_argument("data area out of range");
  if (P > PUNTATORI_MASSIMI || uint64_t{P} * 4 > dimArea / 2 + dimArea / 4)
    throw std::invalid_argument("too many pointers for the data area");

  std::mt19937 rng(o.seme);
  Byte area;
  area.reserve(dimArea);
  std::vector<uint32_t> inizi, slot;
  std::vector<std::pair<uint16_t, uint16_t>> voci;  // label, start / 8
  Scrittore s{area, inizi, rng};

  // Pointer k is placed at the first item boundary past soglia(k), which
  // spreads them evenly and leaves the last 64 bytes free of them.
  auto soglia = [&](uint32_t k) { return static_cast<uint32_t>(uint64_t{k} * (dimArea - 64) / (P ? P : 1)); };
  uint32_t posati = 0;
  // The longest item is 8 bytes: a stanza takes items while one more fits.
  constexpr uint32_t ITEM_MAX = 8;

  while (s.pos() < dimArea) {
    area.resize((area.size() + 7) & ~size_t{7}, 0);
    if (s.pos() >= dimArea) break;
    const uint32_t inizio = s.pos();
    const uint32_t lunghezza = 256 + s.caso(3840);
    const uint32_t fine = dimArea - inizio < lunghezza + 64 ? dimArea : inizio + lunghezza;
    voci.push_back({static_cast<uint16_t>(voci.size()), static_cast<uint16_t>(inizio / 8)});

    // Scenes: a portrait, maybe a command, then a text run of lines with
    // line breaks and waits, closed by the text end.
    bool inTesto = false;
    uint32_t riga = 0;
    while (s.pos() + ITEM_MAX <= fine) {
      if (posati < P && s.pos() >= soglia(posati)) {
        slot.push_back(s.pos() + 2);
        s.item({0x03, static_cast<uint8_t>(s.caso(2) ? 0x10 : 0x20), 0, 0});
        ++posati;
        continue;
      }
      if (!inTesto) {
        const unsigned scelta = s.caso(6);
        if (scelta == 0) s.item({0x18, 0x00, static_cast<uint8_t>(s.caso(40))});
        else if (scelta == 1) s.comando();
        else {
          s.item({0x17, 0x01});
          inTesto = true;
          riga = 20 + s.caso(30);
        }
        continue;
      }
      if (riga > 0) {
        s.carattere();
        --riga;
        continue;
      }
      switch (s.caso(10)) {
        case 0: s.item({0x17, 0x00}); inTesto = false; break;          // </text>
        case 1: s.item({0x1B}); riga = 20 + s.caso(30); break;         // <wait/>
        case 2: s.item({0x1A}); riga = 20 + s.caso(30); break;         // <new/>
        case 3: s.comando(); break;
        default: s.item({0x1F}); riga = 20 + s.caso(30); break;        // line break
      }
    }
    while (s.pos() < fine) s.carattere();
  }
  if (posati != P) throw std::invalid_argument("too many pointers for the data area");

  // Every pointer aims at an item start below 64 KiB.
  for (uint32_t p : slot) scrivi16(area, p, static_cast<uint16_t>(inizi[s.caso(static_cast<unsigned>(inizi.size()))]));
  return bloccoLibero(voci, area);
}

Byte fileSintetico(const OpzioniSintetiche& o) {
  const Byte blocco = bloccoSintetico(o);
  OpzioniFile f;
  f.riempimento = 0x5A;
  f.sezioniPresenti = 0x2DB;  // every section but 2, 5 and 8
  f.passoSezioni = 16;
  f.sezioneExtra = f.posBlocco + static_cast<uint32_t>(blocco.size()) + 160;
  // A tail section of opaque bytes, carried over by the rewrite.
  f.coda.resize(4096);
  for (uint32_t i = 0; i < f.coda.size(); ++i) f.coda[i] = static_cast<uint8_t>(i * 7);
  return fileDati(blocco, f);
}

}  // namespace costruttore
