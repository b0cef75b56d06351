/*
 * Turns stanza entries and raw data-area bytes into a text block, wraps a block in a data file,
 * and makes random blocks. bloccoCanonico and generaCasuale each work out an area and its entries,
 * then hand both to bloccoLibero, which alone writes the block's own header. fileDati takes the
 * finished block as opaque bytes and derives the header words from its size and position. The
 * write helpers overwrite and do not grow a buffer, so each buffer is sized before it is filled.
 */
#include "costruttore/costruttore.h"

namespace costruttore {

uint32_t leggi32(const uint8_t* p) {
  // Each byte is widened before its shift, since p[3] << 24 as a plain int could reach the sign
  // bit. Bytes 2C 01 00 00 give 300 on any host.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

uint32_t leggi32(const Byte& b, size_t pos) { return leggi32(b.data() + pos); }

void scrivi16(Byte& b, size_t pos, uint16_t v) {
  b[pos] = static_cast<uint8_t>(v);
  b[pos + 1] = static_cast<uint8_t>(v >> 8);
}

void scrivi32(Byte& b, size_t pos, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

Byte bloccoLibero(const std::vector<std::pair<uint16_t, uint16_t>>& voci, const Byte& area) {
  // Four bytes of size word, four per entry and four of terminator: two entries give 16, with the
  // terminator at 12; none gives 8.
  const uint32_t H = 8 + 4 * static_cast<uint32_t>(voci.size());
  Byte b(H, 0);
  scrivi32(b, 0, H);
  for (size_t i = 0; i < voci.size(); ++i) {
    // The label goes high byte first, unlike the numeric fields: 0x1234 is stored as 12 34.
    b[4 + 4 * i] = static_cast<uint8_t>(voci[i].first >> 8);
    b[5 + 4 * i] = static_cast<uint8_t>(voci[i].first);
    scrivi16(b, 6 + 4 * i, voci[i].second);
  }
  scrivi32(b, H - 4, 0xFFFFFFFFu);
  // The starts are not checked against the area, so a caller can build entries that point past it.
  b.insert(b.end(), area.begin(), area.end());
  return b;
}

Byte bloccoCanonico(const std::vector<StanzaProva>& stanze) {
  std::vector<std::pair<uint16_t, uint16_t>> voci;
  Byte area;
  for (const StanzaProva& s : stanze) {
    // Rounds up to a multiple of 8 because starts are stored divided by 8: 13 becomes 16, while 16
    // stays.
    area.resize((area.size() + 7) & ~size_t{7}, 0);
    voci.push_back({static_cast<uint16_t>(s.etichetta[0] << 8 | s.etichetta[1]),
                    static_cast<uint16_t>(area.size() / 8)});
    area.insert(area.end(), s.script.begin(), s.script.end());
  }
  area.resize((area.size() + 7) & ~size_t{7}, 0);
  return bloccoLibero(voci, area);
}

Byte fileDati(const Byte& blocco, const OpzioniFile& o) {
  Byte f(o.posBlocco);
  // The cast keeps the low eight bits, so the pattern repeats every 256 bytes.
  for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(o.riempimento ^ i);
  const uint32_t dopo = o.posBlocco + static_cast<uint32_t>(blocco.size());
  if (f.size() >= 128) {
    scrivi32(f, 120, static_cast<uint32_t>(blocco.size()));
    scrivi32(f, 124, o.posBlocco);
  }
  // 236 is the end of the word at 232; a shorter header gets none of the section words.
  if (f.size() >= 236) {
    // The default mask 0x2D5 has bits 0, 2, 4, 6, 7 and 9 set. With a 20-byte block at 256, dopo
    // is 276 and section 2 gets 278.
    for (uint32_t i = 0; i < 10; ++i)
      scrivi32(f, 132 + 8 * i, (o.sezioniPresenti >> i) & 1 ? dopo + o.passoSezioni * i : 0);
    scrivi32(f, 232, o.sezioneExtra);
  }
  f.insert(f.end(), blocco.begin(), blocco.end());
  f.insert(f.end(), o.coda.begin(), o.coda.end());
  return f;
}

// Every choice draws from rng in a fixed order, so adding, removing or moving a draw changes the
// blocks that existing seeds give.
Generato generaCasuale(std::mt19937& rng, bool canonico, int maxStanze, int maxItem) {
  auto caso = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  // Commands with their lengths; 03 10/20 are pointers, filled in later.
  struct Item {
    Byte byte;
    int puntatore = -1;  // index into bersagli when a pointer
  };
  static const std::vector<std::pair<uint8_t, int>> comandi = {
      {0x04, 2}, {0x05, 3}, {0x06, 4}, {0x07, 6}, {0x08, 4}, {0x09, 5}, {0x0A, 7}, {0x0B, 3}, {0x0C, 2},
      {0x0D, 2}, {0x0E, 4}, {0x0F, 2}, {0x10, 8}, {0x11, 4}, {0x14, 6}, {0x15, 5}, {0x16, 3}, {0x18, 3},
      {0x1C, 2}, {0x1E, 2}};
  Generato g;
  g.canonico = canonico;
  const int numStanze = 1 + caso(maxStanze);
  std::vector<std::vector<Item>> items(static_cast<size_t>(numStanze));
  int numPuntatori = 0;
  for (auto& stanza : items) {
    const int n = caso(maxItem + 1);
    for (int k = 0; k < n; ++k) {
      Item it;
      switch (caso(10)) {
        case 0: {
          const auto& [op, len] = comandi[static_cast<size_t>(caso(static_cast<int>(comandi.size())))];
          it.byte.push_back(op);
          for (int i = 1; i < len; ++i) it.byte.push_back(static_cast<uint8_t>(rng()));
          break;
        }
        case 1:
          // The operand stays zero until all items are laid out, since the target may come later
          // in the area.
          it.byte = {0x03, static_cast<uint8_t>(caso(2) ? 0x10 : 0x20), 0, 0};
          it.puntatore = numPuntatori++;
          break;
        case 2: {
          uint8_t b1 = static_cast<uint8_t>(rng());
          // 10 or 20 here would make a pointer with a random target, so both become 30.
          if (b1 == 0x10 || b1 == 0x20) b1 = 0x30;
          it.byte = {0x03, b1, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
          break;
        }
        case 3: {
          static const uint8_t sub[] = {0x00, 0x01, 0x20, 0x40, 0x80};
          const uint8_t s = sub[caso(5)];
          it.byte = {0x17, s};
          // Subcodes from 20 up carry two operand bytes; 00 and 01 carry none.
          if (s >= 0x20) it.byte.insert(it.byte.end(), {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())});
          break;
        }
        case 4:
          switch (caso(3)) {
            case 0: it.byte = {0x1D, 0xFF, 0x0F}; break;
            case 1: it.byte = {0x1D, 0xFF, static_cast<uint8_t>(0x10 + caso(200))}; break;
            default:
              // caso(255) stops at FE, because FF would start the three-byte form.
              it.byte = {0x1D, static_cast<uint8_t>(caso(255)), static_cast<uint8_t>(rng()),
                         static_cast<uint8_t>(rng())};
          }
          break;
        default: {
          // A text byte: anything that is not an opcode on its own.
          static const uint8_t speciali[] = {0x00, 0x01, 0x02, 0x12, 0x13, 0x19, 0x1A, 0x1B, 0x1F, 0x22, 0x3C, 0x7B,
                                             0x7D, 0x94, 0xE8, 0xFF, 0x80};
          const uint8_t b = caso(3) == 0 ? speciali[caso(sizeof speciali)]
                                         : static_cast<uint8_t>(0x20 + caso(0x100 - 0x20));
          it.byte = {b};
        }
      }
      stanza.push_back(std::move(it));
    }
  }
  // Lay out: canonical, or with extra 8-byte units and stray text bytes
  // between stanzas (which then belong to the stanza before them).
  Byte area;
  std::vector<std::pair<uint16_t, uint16_t>> voci;
  std::vector<uint32_t> inizi;  // data-area offset of every item start
  std::vector<std::pair<uint32_t, int>> slot;
  for (size_t s = 0; s < items.size(); ++s) {
    area.resize((area.size() + 7) & ~size_t{7}, 0);
    // Adds 8 or 16 zero bytes, which keeps the next start a multiple of 8.
    if (!canonico && caso(2)) area.resize(area.size() + 8 * static_cast<size_t>(1 + caso(2)), 0);
    StanzaProva st;
    st.etichetta[0] = static_cast<uint8_t>(rng());
    st.etichetta[1] = static_cast<uint8_t>(rng());
    voci.push_back({static_cast<uint16_t>(st.etichetta[0] << 8 | st.etichetta[1]),
                    static_cast<uint16_t>(area.size() / 8)});
    for (const Item& it : items[s]) {
      inizi.push_back(static_cast<uint32_t>(area.size()));
      // The operand lies two bytes in, after 03 and the type byte.
      if (it.puntatore >= 0) slot.push_back({static_cast<uint32_t>(area.size() + 2), it.puntatore});
      area.insert(area.end(), it.byte.begin(), it.byte.end());
    }
    if (!canonico && caso(3) == 0) area.push_back(static_cast<uint8_t>('a' + caso(26)));
    g.stanze.push_back(std::move(st));
  }
  if (canonico || caso(2)) area.resize((area.size() + 7) & ~size_t{7}, 0);
  // Pointers aim at item starts (or at the first byte of the area).
  for (const auto& [pos, idx] : slot) {
    (void)idx;
    // caso divides by its argument, so an empty list must not reach it.
    const uint32_t t = inizi.empty() ? 0 : inizi[static_cast<size_t>(caso(static_cast<int>(inizi.size())))];
    scrivi16(area, pos, static_cast<uint16_t>(t));
  }
  g.blocco = bloccoLibero(voci, area);
  return g;
}

}  // namespace costruttore
