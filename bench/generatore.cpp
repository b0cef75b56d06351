#include "bench/generatore.h"

#include <random>
#include <stdexcept>

#include "datafile/bytes.h"
#include "datafile/layout.h"

namespace banco {

namespace {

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
    if (pos() < layout::LIMITE_BERSAGLIO) inizi.push_back(pos());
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

std::vector<uint8_t> generaBloccoTesto(const Opzioni& o) {
  const uint32_t dimArea = o.dimArea & ~7u;
  const uint32_t P = o.numPuntatori;
  if (dimArea < 64 || dimArea > AREA_MASSIMA) throw std::invalid_argument("data area out of range");
  if (P > PUNTATORI_MASSIMI || uint64_t{P} * 4 > dimArea / 2 + dimArea / 4)
    throw std::invalid_argument("too many pointers for the data area");

  std::mt19937 rng(o.seme);
  std::vector<uint8_t> area;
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
  for (uint32_t p : slot) scrivi16(area.data() + p, static_cast<uint16_t>(inizi[s.caso(static_cast<unsigned>(inizi.size()))]));

  const uint32_t H = layout::dimIntestazione(static_cast<uint32_t>(voci.size()));
  std::vector<uint8_t> blocco(H, 0);
  scrivi32(blocco.data(), H);
  for (size_t i = 0; i < voci.size(); ++i) {
    uint8_t* v = blocco.data() + layout::DIM_VOCE * (i + 1);
    v[0] = static_cast<uint8_t>(voci[i].first >> 8);
    v[1] = static_cast<uint8_t>(voci[i].first);
    scrivi16(v + 2, voci[i].second);
  }
  scrivi32(blocco.data() + H - 4, layout::TERMINATORE);
  blocco.insert(blocco.end(), area.begin(), area.end());
  return blocco;
}

std::vector<uint8_t> generaFileDati(const Opzioni& o) {
  const std::vector<uint8_t> blocco = generaBloccoTesto(o);
  constexpr uint32_t POS_BLOCCO = 256;
  std::vector<uint8_t> file(POS_BLOCCO);
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(0x5A ^ i);
  const uint32_t dopo = POS_BLOCCO + static_cast<uint32_t>(blocco.size());
  scrivi32(file.data() + layout::OFF_DIM_BLOCCO, static_cast<uint32_t>(blocco.size()));
  scrivi32(file.data() + layout::OFF_POS_BLOCCO, POS_BLOCCO);
  for (uint32_t i = 0; i < layout::NUM_SEZIONI; ++i)
    scrivi32(file.data() + layout::OFF_SEZIONI + layout::PASSO_SEZIONI * i, i % 3 == 2 ? 0 : dopo + 16 * i);
  scrivi32(file.data() + layout::OFF_SEZIONE_EXTRA, dopo + 160);
  file.insert(file.end(), blocco.begin(), blocco.end());
  // A tail section of opaque bytes, carried over by the rewrite.
  for (uint32_t i = 0; i < 4096; ++i) file.push_back(static_cast<uint8_t>(i * 7));
  return file;
}

}  // namespace banco
