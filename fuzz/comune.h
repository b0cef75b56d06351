#pragma once
// What the fuzz targets share: the per-input reset, a small data file to
// insert into (made by the shared builder, tests/costruttore/), and the
// round-trip check of a text block.
//
// The round-trip check does not trust the dumper's or the encoder's own
// walk: it walks the script bytes again from the command lengths of the
// document format and works out, item by item, the text block an insert of
// the dump must give back.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "comune/esito.h"
#include "costruttore/costruttore.h"
#include "filedati/blocco_testo.h"
#include "dump/dumpa.h"
#include "formato/codifica.h"
#include "inserimento/documento.h"
#include "inserimento/puntatori.h"
#include "verifica/esame.h"

namespace fuzz {

using namespace vl2dump;

using costruttore::Byte;

[[noreturn]] inline void fallito(const char* cosa, const char* file, int riga) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n", file, riga, cosa);
  std::fflush(stderr);
  std::abort();
}
#define VERIFICA(cond)                                   \
  do {                                                   \
    if (!(cond)) ::fuzz::fallito(#cond, __FILE__, __LINE__); \
  } while (0)

using costruttore::leggi32;

// The text block the PO target reads translations of: two stanzas with one
// label, portraits, line breaks, a wait, a new box, a "<", a pointer and its
// target.
inline Byte bloccoTraduzioni() {
  return costruttore::bloccoCanonico(
      {{{0x00, 0x01},
        {0x18, 0x00, 0x03, 0x17, 0x01, 'C', 'i', 'a', 'o', 0x1F, 'e', 0xE8, 0x1B, 0x17, 0x00, 0x03, 0x10, 0x00, 0x00}},
       {{0x00, 0x01}, {0x17, 0x01, 'V', 'a', 0x1A, 'b', 'e', 'n', 'e', '<', 0x17, 0x00}}});
}

// A data file around a text block: a 256-byte header of recognisable bytes
// with the block's size and offset at 120 and 124, some section words after
// the block (132 + 8 * i for odd i, 232), then the block and a short tail.
inline Byte fileAttorno(const Byte& blocco) {
  costruttore::OpzioniFile o;
  o.riempimento = 0x5A;
  o.sezioniPresenti = 0x2AA;  // the odd ones
  o.passoSezioni = 16;
  o.sezioneExtra = 0;
  o.coda = {'T', 'A', 'I', 'L', 0, 0xFF};
  return costruttore::fileDati(blocco, o);
}

// The rewritten data file must be the old one with the new block in place of
// the old and exactly the documented header words moved.
inline void verificaImmagine(const Byte& vecchio, const Byte& nuovoBlocco, const Byte& immagine) {
  const uint32_t dimVecchia = leggi32(vecchio.data() + 120);
  const uint32_t pos = leggi32(vecchio.data() + 124);
  const size_t coda = vecchio.size() - pos - dimVecchia;
  VERIFICA(immagine.size() == pos + nuovoBlocco.size() + coda);
  VERIFICA(std::memcmp(immagine.data() + pos, nuovoBlocco.data(), nuovoBlocco.size()) == 0);
  VERIFICA(std::memcmp(immagine.data() + pos + nuovoBlocco.size(), vecchio.data() + pos + dimVecchia, coda) == 0);
  const uint32_t delta = static_cast<uint32_t>(nuovoBlocco.size()) - dimVecchia;
  for (uint32_t i = 0; i < pos; i += 4) {
    const uint32_t v = leggi32(vecchio.data() + i), n = leggi32(immagine.data() + i);
    if (i == 120) VERIFICA(n == nuovoBlocco.size());
    else if (i == 232 || (i >= 132 && i <= 204 && (i - 132) % 8 == 0 && v != 0)) VERIFICA(n == v + delta);
    else VERIFICA(n == v);
  }
}

// One item of a stanza walk: where it starts, how many bytes it takes, and
// whether it is a pointer command.
struct Item {
  uint32_t inizio, lunghezza;
  bool puntatore;
};

// Bytes a command takes, from its opcode and first operand byte (0 when the
// byte is text).
inline uint32_t lunghezzaComando(const uint8_t* area, uint32_t dimArea, uint32_t a) {
  static const uint8_t perOpcode[0x20] = {
      0, 0, 0, 4, 2, 3, 4, 6, 4, 5, 7, 3, 2, 2, 4, 2,  // 00-0F
      8, 4, 0, 0, 6, 5, 3, 0, 3, 0, 0, 0, 2, 0, 2, 0,  // 10-1F (17 and 1D below)
  };
  const uint8_t op = area[a];
  if (op >= 0x20) return 0;
  if (op == 0x17 || op == 0x1D) {
    if (a + 1 >= dimArea) return 0;
    const uint8_t b1 = area[a + 1];
    if (op == 0x1D) return b1 == 0xFF ? 3 : 4;
    if (b1 == 0x00 || b1 == 0x01) return 2;
    if (b1 == 0x20 || b1 == 0x40 || b1 == 0x80) return 4;
    return 0;
  }
  return perOpcode[op];
}

// The items of one stanza, as the document shows them: a command whose bytes
// would run past the data area is text, and so is every byte after it.
inline std::vector<Item> percorri(const BloccoTesto& b, const Stanza& s) {
  std::vector<Item> items;
  const uint8_t* area = b.area();
  const uint32_t dim = b.dimArea();
  bool soloTesto = false;
  for (uint32_t a = s.inizio; a < s.fine;) {
    uint32_t n = soloTesto ? 0 : lunghezzaComando(area, dim, a);
    if (n > dim - a) {
      n = 0;
      soloTesto = true;
    }
    const bool puntatore = n == 4 && area[a] == 0x03 && (area[a + 1] == 0x10 || area[a + 1] == 0x20);
    items.push_back({a, n ? n : 1, puntatore});
    a += n ? n : 1;
  }
  return items;
}

constexpr uint32_t allinea8(uint32_t n) { return (n + 7u) & ~7u; }

inline FILE* flussoDi(const uint8_t* dati, size_t n);

// Dumps a laid-out text block and inserts the dump again, in process, the
// way the two runs do it: the document read back as the insert reads a file,
// then checked and encoded by the insert's one pipeline against the data file
// `file` the block came from, into the image -c writes. Returns Ok when the
// checked insert accepts it, Fermato when it refuses it, Versione when the
// document is no dump of this version; `nuovo` is the new text block, every
// pointer slot filled, and `immagine` (when given) the new data file, once
// accepted.
inline Esito andataRitorno(const BloccoTesto& blocco, const Byte& file, Byte& nuovo, Byte* immagine = nullptr) {
  std::string doc, log;
  VERIFICA(VLM2_dumpaBlocco(blocco, doc, log) == Esito::Ok);
  FILE* d = flussoDi(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
  Documento letto;
  VERIFICA(d != nullptr && VLM2_leggiDocumento(d, letto));
  std::fclose(d);
  Esame v(letto.testo());
  FILE* f = flussoDi(file.data(), file.size());
  VERIFICA(f != nullptr);
  IntestazioneDati intestazione;
  VERIFICA(!controllaIntestazione(f, intestazione, true));
  esamina(v, f, areaPerImmagine(intestazione));
  VERIFICA(!v.dati.causa);
  if (!v.documento.dump) {
    std::fclose(f);
    return Esito::Versione;
  }
  if (v.errori() > 0) {
    std::fclose(f);
    VLM2_aggiornaPtr(v.documento.area.byte(), v.documento.puntatori);
    nuovo = nuovoBlocco(v);
    return Esito::Fermato;
  }
  std::span<const uint8_t> fatta;
  VERIFICA(immagineInserita(v, f, intestazione, fatta) == Esito::Ok);
  std::fclose(f);
  nuovo = nuovoBlocco(v);
  if (immagine) immagine->assign(fatta.begin(), fatta.end());
  return Esito::Ok;
}

// The block dumped in UTF-8 as well: read back through the document
// encodings it must give exactly the Windows-1252 dump, with nothing it
// cannot convert; each document must be told for what it is, and the UTF-8
// one without its BOM too (for UTF-8 as soon as it holds a letter beyond
// ASCII, otherwise it is the same bytes as the Windows-1252 one).
inline void verificaUtf8(const BloccoTesto& blocco) {
  std::string doc, log, doc8, log8;
  VERIFICA(VLM2_dumpaBlocco(blocco, doc, log) == Esito::Ok);
  VERIFICA(VLM2_dumpaBlocco(blocco, doc8, log8, OpzioniDump{.utf8 = true}) == Esito::Ok);
  VERIFICA(log8 == log);
  VERIFICA(rilevaCodifica(doc8) == Codifica::Utf8ConBom);
  VERIFICA(rilevaCodifica(doc) == Codifica::Windows1252);
  const Conversione c = daUtf8(doc8);
  VERIFICA(c.problemi.empty());
  VERIFICA(c.testo == doc);
  const std::string_view senzaBom = std::string_view(doc8).substr(BOM.size());
  const bool soloAscii =
      std::none_of(doc.begin(), doc.end(), [](char x) { return static_cast<unsigned char>(x) >= 0x80; });
  VERIFICA(rilevaCodifica(senzaBom) ==
           (soloAscii ? Codifica::Windows1252 : Codifica::Utf8SenzaBom));
  VERIFICA(soloAscii == (senzaBom == doc));
}

// The round trip of a text block, dumped and inserted again:
//  - every stanza (of the count the root element carries) comes back in
//    table order at the next multiple of 8, holding the same items with the
//    same bytes, zeros between stanzas;
//  - every pointer aims at the new position of the item its target was (the
//    last one in document order when the target was an item of two stanzas),
//    or at 0 when its target started no item;
//  - the checked insert refuses it only where the new layout cannot be
//    written (a stanza starting at 524,288 or beyond, a pointer target at
//    65,536 or beyond, a last stanza ending past 524,280), or where the
//    root element's count is not the number of stanza elements (a header
//    size that is no multiple of 4 makes (H - 8) / 4 fewer than the entries
//    the dump writes);
//  - when the block was already laid out that way, it comes back byte for
//    byte.
// `file` is the data file the block was read from. Returns true, with the new
// text block in `nuovoOut` and the new data file in `immagineOut` (each when
// given), when the insert succeeded.
inline bool verificaAndataRitorno(const BloccoTesto& blocco, const Byte& file, Byte* nuovoOut = nullptr,
                                  Byte* immagineOut = nullptr) {
  const uint32_t N = blocco.numStanze();
  std::vector<std::vector<Item>> walk;
  std::vector<uint16_t> bersagli;
  for (const Stanza& s : blocco.stanze) {
    walk.push_back(percorri(blocco, s));
    for (const Item& it : walk.back())
      if (it.puntatore) bersagli.push_back(static_cast<uint16_t>(blocco.area()[it.inizio + 2] |
                                                                 blocco.area()[it.inizio + 3] << 8));
  }
  // Pointer numbers and stanza counts past four hexadecimal digits cannot be
  // written in a document; no input of a fuzz run gets near them.
  if (bersagli.size() > 0x10000) return false;

  Byte nuovo;
  const Esito esito = andataRitorno(blocco, file, nuovo, immagineOut);
  if (N > 0xFFFF) {
    VERIFICA(esito == Esito::Versione);
    return false;
  }

  // Pointers by target, then number: those aiming at an item start are the
  // refs written before it, in ascending number.
  std::vector<std::pair<uint32_t, uint32_t>> perBersaglio;
  for (uint32_t k = 0; k < bersagli.size(); ++k) perBersaglio.push_back({bersagli[k], k});
  std::sort(perBersaglio.begin(), perBersaglio.end());
  auto refA = [&](uint32_t pos) {
    const auto da = std::lower_bound(perBersaglio.begin(), perBersaglio.end(), std::pair<uint32_t, uint32_t>{pos, 0});
    auto a = da;
    while (a != perBersaglio.end() && a->first == pos) ++a;
    return std::make_pair(da, a);
  };

  // The expected new data area, item by item.
  Byte area;
  std::vector<uint32_t> inizi(N);
  std::vector<int64_t> posRef(bersagli.size(), -1);
  std::vector<std::pair<uint32_t, uint32_t>> slot;  // (data-area offset, pointer number)
  uint32_t k = 0;
  bool ferma = false;
  for (uint32_t i = 0; i < N && !ferma; ++i) {
    area.resize(allinea8(static_cast<uint32_t>(area.size())), 0);
    if (area.size() >= 0x80000) {
      ferma = true;
      break;
    }
    inizi[i] = static_cast<uint32_t>(area.size());
    for (const Item& it : walk[i]) {
      const auto [da, a] = refA(it.inizio);
      if (da != a) {
        if (area.size() >= 0x10000) {
          ferma = true;
          break;
        }
        for (auto r = da; r != a; ++r) posRef[r->second] = static_cast<int64_t>(area.size());
      }
      const uint8_t* p = blocco.area() + it.inizio;
      if (it.puntatore) {
        slot.push_back({static_cast<uint32_t>(area.size()) + 2, k++});
        area.insert(area.end(), {0x03, p[1], 0, 0});
      } else {
        area.insert(area.end(), p, p + it.lunghezza);
      }
    }
  }
  // The last stanza ends where the stanza table says: 524,280 at most.
  if (!ferma && N > 0 && area.size() > 0xFFFFu * 8u && inizi[N - 1] < 0x80000) ferma = true;
  if (ferma || blocco.stanze.size() != N) {
    VERIFICA(esito == Esito::Fermato);
    return false;
  }
  area.resize(allinea8(static_cast<uint32_t>(area.size())), 0);
  std::vector<std::pair<uint16_t, uint16_t>> voci;  // label, start / 8
  for (uint32_t i = 0; i < N; ++i)
    voci.push_back({static_cast<uint16_t>(blocco.stanze[i].etichetta[0] << 8 | blocco.stanze[i].etichetta[1]),
                    static_cast<uint16_t>(inizi[i] / 8)});
  // That block read back by this walk: where the bytes of a text item make a
  // command with the bytes after them (a code at a stanza's end and the
  // padding, a command the old layout cut at the end of the data area), the
  // game would read a command the document does not have there, and the
  // insert refuses the document; otherwise it takes it.
  {
    BloccoTesto letto;
    VERIFICA(analizzaBloccoTesto(costruttore::bloccoLibero(voci, area), letto) == Esito::Ok);
    bool uguale = letto.stanze.size() == N;
    for (uint32_t i = 0; i < N && uguale; ++i) {
      const std::vector<Item> di = percorri(letto, letto.stanze[i]);
      uint32_t a = inizi[i];
      for (size_t k = 0; k < di.size() && uguale; ++k) {
        if (k < walk[i].size()) {
          const Item& atteso = walk[i][k];
          uguale = di[k].inizio == a && di[k].lunghezza == atteso.lunghezza && di[k].puntatore == atteso.puntatore;
          a += atteso.lunghezza;
        } else {
          uguale = di[k].lunghezza == 1;  // the padding: text
        }
      }
      if (di.size() < walk[i].size()) uguale = false;
    }
    if (!uguale) {
      VERIFICA(esito == Esito::Fermato);
      return false;
    }
  }
  VERIFICA(esito == Esito::Ok);
  // Of two refs with one number, the later one wins.
  for (const auto& [pos, n] : slot) {
    const int64_t t = posRef[n] < 0 ? 0 : posRef[n];
    area[pos] = static_cast<uint8_t>(t);
    area[pos + 1] = static_cast<uint8_t>(t >> 8);
  }

  VERIFICA(nuovo == costruttore::bloccoLibero(voci, area));

  // Already laid out as a rebuild lays it: every stanza where the previous
  // one's items end, each walk ending at its stanza's end, no stanza past the
  // root's count, the data area a multiple of 8, every target an item start.
  bool canonico = blocco.stanze.size() == N && blocco.dimArea() % 8 == 0 &&
                  leggi32(blocco.inizio() + blocco.H - 4) == 0xFFFFFFFFu;
  uint32_t fine = 0;
  std::vector<bool> inizioDiItem(0x10000, false);
  for (uint32_t i = 0; i < N && canonico; ++i) {
    const Stanza& s = blocco.stanze[i];
    if (s.inizio != fine || s.inizio > s.fine) canonico = false;
    for (const Item& it : walk[i]) {
      if (it.inizio < 0x10000) inizioDiItem[it.inizio] = true;
      fine = it.inizio + it.lunghezza;
    }
    if (walk[i].empty()) fine = s.inizio;
    if (fine != s.fine) canonico = false;
  }
  if (canonico && fine != blocco.dimArea()) canonico = false;
  for (uint16_t t : bersagli)
    if (!inizioDiItem[t]) canonico = false;
  if (canonico) VERIFICA(nuovo == Byte(blocco.inizio(), blocco.inizio() + blocco.dim()));
  if (nuovoOut) *nuovoOut = std::move(nuovo);
  return true;
}

// A read stream over bytes in memory, as the runs read their files.
inline FILE* flussoDi(const uint8_t* dati, size_t n) {
  if (n == 0) return std::tmpfile();
  return fmemopen(const_cast<uint8_t*>(dati), n, "rb");
}

}  // namespace fuzz
