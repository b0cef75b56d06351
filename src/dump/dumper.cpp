#include "dump/dumper.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/globals.h"
#include "common/platform.h"
#include "common/result.h"
#include "datafile/bytes.h"
#include "datafile/layout.h"
#include "dump/elements.h"
#include "dump/table.h"

namespace {

constexpr int CARATTERE = -1;  // an item written through the character table

// What the opcode alone says about an item: the element of commands that have
// only one, CARATTERE for bytes that are always text, or DA_GUARDARE for the
// opcodes whose element depends on the bytes after them (03, 17, 1D).
constexpr int8_t DA_GUARDARE = -2;
struct PerOpcode {
  int8_t elemento[256];
  PerOpcode() {
    for (auto& e : elemento) e = CARATTERE;
    for (int i = el::OP04; i <= el::OP1E; ++i) {
      const Elemento& e = elementi[i];
      if (e.nCodice == 1 && e.codice[0] != 0x1D) elemento[e.codice[0]] = static_cast<int8_t>(i);
    }
    elemento[OP_PUNTATORE] = elemento[0x17] = elemento[0x1D] = DA_GUARDARE;
  }
};
const PerOpcode perOpcode;

// What starts at offset a of the data area: an element index, or CARATTERE.
// Commands are recognised by their opcode and, for 03, 17 and 1D, by their
// first operand bytes.
inline int riconosci(const uint8_t* area, uint32_t dimArea, uint32_t a) {
  const uint8_t op = area[a];
  const int per = perOpcode.elemento[op];
  if (per != DA_GUARDARE) return per;
  const uint32_t resto = dimArea - a;  // bytes from a to the data area's end
  if (resto < 2) return CARATTERE;
  switch (op) {
    case 0x03:
      return tipoPuntatore(area[a + 1]) ? el::PTR : el::OP03;
    case 0x17:
      for (int i : {el::TEXT_FINE, el::TEXT, el::UNK, el::SELECTION, el::ITEM})
        if (area[a + 1] == elementi[i].codice[1]) return i;
      return CARATTERE;  // 17 on its own: {17}, the next byte starts the next item
    default:  // 1D
      if (area[a + 1] != 0xFF) return el::OP1D_3;
      if (resto < 3) return CARATTERE;
      return area[a + 2] == 0x0F ? el::PAUSE : el::OP1D_2;
  }
}

// Both passes walk a stanza item by item with the same rule, so that the k-th
// pointer met by the dump is entry k of the analysis' list. A command whose
// bytes would run past the end of the data area is no command: from there on,
// every byte of the stanza goes through the character table on its own, so
// nothing is invented and an insert gives the same bytes back.
//
// Passo gives the item at a: its element (or CARATTERE) and its length.
struct Passo {
  int elemento;
  uint32_t byte;
};
inline Passo passo(const uint8_t* area, uint32_t dimArea, uint32_t a, bool& soloCaratteri) {
  if (soloCaratteri) return {CARATTERE, 1};
  const int e = riconosci(area, dimArea, a);
  if (e == CARATTERE) return {CARATTERE, 1};
  const uint32_t n = elementi[e].lunghezza();
  if (n > dimArea - a) {
    soloCaratteri = true;
    return {CARATTERE, 1};
  }
  return {e, n};
}

// Opcodes that the game does not know, reported by the analysis.
inline bool daSegnalare(uint8_t b) { return b == 0x12 || b == 0x13 || b == 0x19; }

// Bytes that are a one-byte character item whatever follows them, and those
// of them the analysis can pass over in silence.
struct Semplici {
  uint8_t testo[256];
  bool muti[256];
  Semplici() {
    for (int b = 0; b < 256; ++b) {
      testo[b] = perOpcode.elemento[b] == CARATTERE;
      muti[b] = testo[b] && !daSegnalare(static_cast<uint8_t>(b));
    }
  }
};
const Semplici semplici;

// The document text of every byte with its line feeds already as the platform
// stores them, padded so that it can be copied with one fixed-size move.
struct alignas(32) TestoByte {
  char t[16];
  uint8_t n;
};
struct TabellaScritta {
  TestoByte voce[256];
  TabellaScritta() {
    const size_t nRiga = std::strlen(piattaforma::fineRiga);
    for (int b = 0; b < 256; ++b) {
      TestoByte& v = voce[b];
      std::memset(v.t, 0, sizeof v.t);
      v.n = 0;
      for (char c : tbl[b]) {
        if (c == '\n') {
          std::memcpy(v.t + v.n, piattaforma::fineRiga, nRiga);
          v.n = static_cast<uint8_t>(v.n + nRiga);
        } else {
          v.t[v.n++] = c;
        }
      }
    }
  }
};
const TabellaScritta tabellaScritta;

const char HEX[] = "0123456789ABCDEF";

// A template as the document stores it: line feeds already as the platform's
// line end and every placeholder as two characters to be overwritten with
// the operand byte's digits. Written with one fixed-size move.
struct Scritto {
  char t[64];
  uint8_t n = 0;
  uint8_t nSegnaposti = 0;
  uint8_t segnaposto[8];  // offsets of the placeholders' first digits
};
Scritto scritto(const char* modello) {
  Scritto s{};
  for (const char* c = modello; *c; ++c) {
    // Every template of the format is far shorter; a longer one would be a
    // change to the format that must come with a larger buffer here.
    if (s.n + 8u > sizeof s.t || s.nSegnaposti == sizeof s.segnaposto) std::abort();
    if (*c == SEGNAPOSTO) {
      s.segnaposto[s.nSegnaposti++] = s.n;
      s.t[s.n++] = '0';
      s.t[s.n++] = '0';
    } else if (*c == '\n') {
      for (const char* r = piattaforma::fineRiga; *r; ++r) s.t[s.n++] = *r;
    } else {
      s.t[s.n++] = *c;
    }
  }
  return s;
}
// Every element, in the order of `elementi`, then the stanza start and end.
constexpr int SCRITTO_STANZA_INIZIO = el::NUM;
constexpr int SCRITTO_STANZA_FINE = el::NUM + 1;
struct Scritti {
  Scritto voce[el::NUM + 2];
  Scritti() {
    for (int i = 0; i < el::NUM; ++i) voce[i] = scritto(elementi[i].modello);
    voce[SCRITTO_STANZA_INIZIO] = scritto(STANZA_INIZIO);
    voce[SCRITTO_STANZA_FINE] = scritto(STANZA_FINE);
  }
};
const Scritti scritti;

// Writes the document through one staging buffer, into a text buffer or
// straight to the document's stream: one append or write per buffer-full
// instead of one per character, and a stream never holds more than the buffer
// in memory. Line feeds of templates become the platform's stored line end.
class Penna {
 public:
  explicit Penna(std::string& s) : s_(&s) {}
  explicit Penna(FILE* f) : f_(f) {}
  ~Penna() { svuota(); }
  Penna(const Penna&) = delete;
  Penna& operator=(const Penna&) = delete;

  // Room for k more characters (k at most MARGINE).
  void spazio(size_t k) {
    if (static_cast<size_t>(buf_ + sizeof buf_ - w_) < k) svuota();
  }
  void svuota() {
    const size_t n = static_cast<size_t>(w_ - buf_);
    if (s_) s_->append(buf_, n);
    else if (n != 0 && std::fwrite(buf_, 1, n, f_) != n) errore_ = true;
    w_ = buf_;
  }
  // A write to the stream fell short.
  bool errore() const { return errore_; }

  // Direct access for the loop that writes text runs, which keeps the write
  // position in a local (stores through a char pointer would otherwise make
  // the compiler reload it after every character).
  char* cursore() const { return w_; }
  const char* limite() const { return buf_ + sizeof buf_; }
  void sposta(char* w) { w_ = w; }
  void hex2(uint8_t b) {
    *w_++ = HEX[b >> 4];
    *w_++ = HEX[b & 15];
  }
  // "%.4X": at least four digits.
  void hex4(uint32_t v) {
    char cifre[8];
    int n = 0;
    do {
      cifre[n++] = HEX[v & 15];
      v >>= 4;
    } while (v != 0 || n < 4);
    while (n > 0) *w_++ = cifre[--n];
  }
  // A template up to its next placeholder (or its end); returns where it
  // stopped.
  const char* finoAlSegnaposto(const char* t) {
    for (; *t && *t != SEGNAPOSTO; ++t) {
      if (*t == '\n') {
        for (const char* r = piattaforma::fineRiga; *r; ++r) *w_++ = *r;
      } else {
        *w_++ = *t;
      }
    }
    return t;
  }
  // A prepared template whose placeholders show the operand bytes.
  void comando(const Scritto& m, const uint8_t* operandi) {
    spazio(sizeof m.t);
    char* w = w_;
    std::memcpy(w, m.t, sizeof m.t);
    for (int i = 0; i < m.nSegnaposti; ++i) {
      w[m.segnaposto[i]] = HEX[operandi[i] >> 4];
      w[m.segnaposto[i] + 1] = HEX[operandi[i] & 15];
    }
    w_ = w + m.n;
  }
  // The ptr and ref elements: their type, then the number in four digits,
  // which are its two bytes while it stays below 0x10000.
  void numerato(const Scritto& m, const char* t, uint8_t tipo, uint32_t numero) {
    if (numero > 0xFFFF) return numerato(t, &tipo, numero);
    const uint8_t operandi[3] = {tipo, static_cast<uint8_t>(numero >> 8), static_cast<uint8_t>(numero)};
    comando(m, operandi);
  }
  // A template whose placeholders all show operand bytes.
  void comando(const char* t, const uint8_t* operandi) {
    spazio(MARGINE);
    for (;;) {
      t = finoAlSegnaposto(t);
      if (!*t) return;
      hex2(*operandi++);
      ++t;
    }
  }
  // A template with one byte placeholder and then a four-digit number (ptr
  // and ref), or with only the number (the root start).
  void numerato(const char* t, const uint8_t* tipo, uint32_t numero) {
    spazio(MARGINE);
    t = finoAlSegnaposto(t);
    if (tipo) {
      hex2(*tipo);
      t = finoAlSegnaposto(t + 1);
    }
    hex4(numero);
    finoAlSegnaposto(t + 2);
  }

  // More than the longest element with its line ends stored as CR LF.
  static constexpr size_t MARGINE = 128;

 private:
  std::string* s_ = nullptr;
  FILE* f_ = nullptr;
  bool errore_ = false;
  char buf_[1 << 16];
  char* w_ = buf_;
};

// Appends text to a buffer, turning each line feed into the platform's stored
// line end (the log, and the few fixed texts of the document).
void testo(std::string& s, const char* t) {
  for (; *t; ++t) {
    if (*t == '\n') s += piattaforma::fineRiga;
    else s += *t;
  }
}

void hex2(std::string& s, uint8_t b) {
  s += HEX[b >> 4];
  s += HEX[b & 15];
}

}  // namespace

int VLM2_analisiTesto(const BloccoTesto& blocco, uint32_t inizio, uint32_t fine, ListaPuntatori& lista) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  bool soloCaratteri = false;
  for (uint32_t a = inizio; a < fine;) {
    const uint8_t b = area[a];
    if (semplici.muti[b]) {
      ++a;
      // Every byte from 20 up is text that needs no report: pass over whole
      // words of them (a word has a byte below 20 exactly when this is set).
      constexpr uint64_t UNI = 0x0101010101010101u;
      uint64_t x;
      while (a + 8 <= fine && (std::memcpy(&x, area + a, 8), ((x - UNI * 0x20) & ~x & UNI * 0x80) == 0)) a += 8;
      continue;
    }
    const Passo p = passo(area, dimArea, a, soloCaratteri);
    if (p.elemento == el::PTR) {
      lista.bersagli.push_back(leggi16(area + a + 2));
      lista.tipi.push_back(area[a + 1]);
    } else if (p.elemento == CARATTERE && daSegnalare(b)) {
      piattaforma::console("Opcode sconoscito: %.2X\n", b);
    }
    a += p.byte;
  }
  return 0;
}

IndiceRiferimenti::IndiceRiferimenti(const ListaPuntatori& lista, uint32_t dimArea)
    : limite_(std::min(dimArea, layout::LIMITE_BERSAGLIO)), primo_(limite_ + 1, 0) {
  // Only positions inside the data area can be marked: a target beyond it
  // has no item, and leaving it out keeps the index as small as the area.
  for (uint16_t t : lista.bersagli)
    if (t < limite_) ++primo_[t + 1];
  for (size_t i = 1; i < primo_.size(); ++i) {
    if (primo_[i] != 0) distinti_.push_back(static_cast<uint32_t>(i - 1));
    primo_[i] += primo_[i - 1];
  }
  numeri_.resize(primo_.back());
  // Placing the numbers in ascending order moves every target's entry to
  // where the next target's numbers start; one shift puts them back.
  for (size_t n = 0; n < lista.bersagli.size(); ++n)
    if (lista.bersagli[n] < limite_) numeri_[primo_[lista.bersagli[n]]++] = static_cast<uint32_t>(n);
  std::copy_backward(primo_.begin(), primo_.end() - 1, primo_.end());
  primo_[0] = 0;
}

const uint32_t* IndiceRiferimenti::bersagliDa(uint32_t pos) const {
  // An index, not *end(): with no target at or after pos (or none at all)
  // there is no element to take the address of.
  return distinti_.data() + (std::lower_bound(distinti_.begin(), distinti_.end(), pos) - distinti_.begin());
}

std::pair<const uint32_t*, const uint32_t*> IndiceRiferimenti::a(uint32_t pos) const {
  if (pos >= limite_) return {nullptr, nullptr};
  const uint32_t* base = numeri_.data();
  return {base + primo_[pos], base + primo_[pos + 1]};
}

namespace {

// Writes the character item at a and the text bytes after it, up to the next
// command or `limite` (the stanza's end or the next position a pointer aims
// at); returns the position after them.
uint32_t corsa(const uint8_t* area, uint32_t a, uint32_t limite, bool soloCaratteri, Penna& p, uint8_t* usati) {
  char* w = p.cursore();
  const char* fineBuf = p.limite();
  auto carattere = [&](uint8_t b) {
    if (static_cast<size_t>(fineBuf - w) < sizeof(TestoByte::t)) {
      p.sposta(w);
      p.svuota();
      w = p.cursore();
    }
    usati[b] = 1;
    const TestoByte& v = tabellaScritta.voce[b];
    std::memcpy(w, v.t, sizeof v.t);
    w += v.n;
  };
  carattere(area[a++]);
  while (a < limite && (soloCaratteri || semplici.testo[area[a]])) {
    // As many bytes as the buffer surely has room for, without asking.
    const size_t posti = static_cast<size_t>(fineBuf - w) / sizeof(TestoByte::t);
    if (posti == 0) {
      carattere(area[a++]);
      continue;
    }
    const uint32_t fine = a + static_cast<uint32_t>(std::min<size_t>(posti, limite - a));
    const uint8_t* ok = soloCaratteri ? nullptr : semplici.testo;
    do {
      const uint8_t b = area[a];
      if (ok && !ok[b]) break;
      usati[b] = 1;
      const TestoByte& v = tabellaScritta.voce[b];
      std::memcpy(w, v.t, sizeof v.t);
      w += v.n;
    } while (++a < fine);
    if (a < fine) break;
  }
  p.sposta(w);
  return a;
}

}  // namespace

namespace {

void dumpaStanza(Penna& p, std::string& log, const BloccoTesto& blocco, const Stanza& stanza,
                 const ListaPuntatori& lista, const IndiceRiferimenti& indice) {
  const uint8_t* area = blocco.area();
  const uint32_t dimArea = blocco.dimArea();
  p.comando(scritti.voce[SCRITTO_STANZA_INIZIO], stanza.etichetta);
  uint8_t usati[256] = {};  // bytes written through the table, for op_usati
  bool soloCaratteri = false;
  // The next position at or after a that a pointer aims at: positions only
  // grow within a stanza, so one search per stanza finds them all.
  const uint32_t* bersaglio = indice.bersagliDa(stanza.inizio);
  const uint32_t* fineBersagli = indice.fineBersagli();
  for (uint32_t a = stanza.inizio; a < stanza.fine;) {
    while (bersaglio != fineBersagli && *bersaglio < a) ++bersaglio;  // aimed inside a command
    if (bersaglio != fineBersagli && *bersaglio == a) {
      const auto [da, fino] = indice.a(a);
      for (const uint32_t* n = da; n != fino; ++n)
        p.numerato(scritti.voce[el::REF], elementi[el::REF].modello, lista.tipi[*n], *n);
      ++bersaglio;
    }

    const Passo item = passo(area, dimArea, a, soloCaratteri);
    if (item.elemento == CARATTERE) {
      const uint32_t limite = bersaglio != fineBersagli && *bersaglio < stanza.fine ? *bersaglio : stanza.fine;
      a = corsa(area, a, limite, soloCaratteri, p, usati);
      continue;
    }
    const Elemento& cmd = elementi[item.elemento];
    if (cmd.tipo == Tipo::Puntatore) {
      p.numerato(scritti.voce[el::PTR], cmd.modello, area[a + 1], localPtr++);
    } else {
      p.comando(scritti.voce[item.elemento], area + a + cmd.nCodice);
      if (item.elemento == el::OP03) {
        // Opcodes 03 that are not pointers are worth a look: they go to the log.
        testo(log, "<op03 value=\"");
        for (int i = 1; i <= 3; ++i) hex2(log, area[a + i]);
        testo(log, "\"/>\n");
      }
    }
    a += item.byte;
  }
  p.comando(scritti.voce[SCRITTO_STANZA_FINE], nullptr);
  for (int b = 0; b < 256; ++b) op_usati[b] |= usati[b];
}

// The whole dump through p; `buffer`, when the document goes to one, is
// given room for it once the pointers are known.
void dumpaBlocco(Penna& p, std::string* buffer, const BloccoTesto& blocco, std::string& log) {
  ListaPuntatori lista;
  for (const Stanza& s : blocco.stanze) VLM2_analisiTesto(blocco, s.inizio, s.fine, lista);
  const IndiceRiferimenti indice(lista, blocco.dimArea());

  // Room for the usual document at once: text bytes take about one character
  // each, elements a few per byte, every pointer two elements.
  if (buffer)
    buffer->reserve(buffer->size() + static_cast<size_t>(blocco.dimArea()) * 3 + lista.bersagli.size() * 64 +
                    blocco.stanze.size() * 48 + 64);

  testo(log, "VL2dump 0.1b9 - Opcode sospetti:\n");
  p.numerato(RADICE_INIZIO, nullptr, blocco.numStanze());
  for (const Stanza& s : blocco.stanze) dumpaStanza(p, log, blocco, s, lista, indice);
  p.spazio(Penna::MARGINE);
  p.finoAlSegnaposto(RADICE_FINE);

  // Opcodes the table stood in for (1A and 1B are text, never listed), then
  // the codes of the upper half that the game's font has no letter for.
  testo(log, "Operatori sconosciuti:");
  for (int b = 0x03; b <= 0x1E; ++b) {
    if (b == 0x1A || b == 0x1B || !op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\nCodici non visualizabili usati:");
  for (int b = 0x8C; b <= 0xFF; ++b) {
    if (!op_usati[b]) continue;
    log += ' ';
    hex2(log, static_cast<uint8_t>(b));
  }
  testo(log, "\n");
}

}  // namespace

int VLM2_dumpaTesto(std::string& documento, std::string& log, const BloccoTesto& blocco, const Stanza& stanza,
                    const ListaPuntatori& lista, const IndiceRiferimenti& indice) {
  Penna p(documento);
  dumpaStanza(p, log, blocco, stanza, lista, indice);
  return 0;
}

int VLM2_dumpaBlocco(const BloccoTesto& blocco, std::string& documento, std::string& log) {
  Penna p(documento);
  dumpaBlocco(p, &documento, blocco, log);
  return ESITO_OK;
}

int VLM2_dumpa(FILE* sorgente, FILE* documento) {
  try {
    BloccoTesto blocco;
    const int r = leggiBloccoTesto(sorgente, blocco);
    if (r != ESITO_OK) return r;
    // The document goes to its stream as it is made; the log is short and
    // follows once the document is complete.
    std::string log;
    bool scritto;
    {
      Penna p(documento);
      dumpaBlocco(p, nullptr, blocco, log);
      p.svuota();
      scritto = !p.errore();
    }
    if (!scritto || std::fflush(documento) != 0 || std::ferror(documento)) return ESITO_SCRITTURA_DOC;
    if (!piattaforma::scriviTesto(logs, log)) return ESITO_SCRITTURA_LOG;
    return ESITO_OK;
  } catch (const std::bad_alloc&) {
    return ESITO_MEMORIA;
  }
}
