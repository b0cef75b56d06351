#include "dump/scrittura.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "formato/elementi.h"
#include "formato/codifica.h"
#include "formato/tabella.h"

namespace vl2dump {

namespace {

TabellaScritta preparaTabella(bool utf8, const char* fineRiga) {
  TabellaScritta tab{};
  const size_t nRiga = std::strlen(fineRiga);
  for (int b = 0; b < 256; ++b) {
    TestoByte& v = tab.voce[b];
    for (char c : tbl[b]) {
      // Room for the longest form of one more character; a longer text would
      // be a change to the table that must come with a larger slot.
      if (v.n + 4u > sizeof v.t) std::abort();
      if (c == '\n') {
        std::memcpy(v.t + v.n, fineRiga, nRiga);
        v.n = static_cast<uint8_t>(v.n + nRiga);
      } else if (utf8) {
        // Every text of the table is Windows-1252 characters, none of them
        // one of its undefined bytes.
        const char32_t u = daWindows1252(static_cast<uint8_t>(c));
        if (u == NESSUNO) std::abort();
        v.n = static_cast<uint8_t>(v.n + inUtf8(u, v.t + v.n));
      } else {
        v.t[v.n++] = c;
      }
    }
  }
  return tab;
}

Scritti preparaScritti(const char* fineRiga) {
  Scritti s{};
  for (int i = 0; i < el::NUM; ++i) s.voce[i] = preparaScritto(elementi[i].modello, fineRiga);
  s.voce[SCRITTO_STANZA_INIZIO] = preparaScritto(STANZA_INIZIO, fineRiga);
  s.voce[SCRITTO_STANZA_FINE] = preparaScritto(STANZA_FINE, fineRiga);
  return s;
}

// The elements as one of them is written on its own, without the line end
// the document puts before it (see testoElemento).
Scritti preparaSenzaPrimaRiga() {
  Scritti s{};
  for (int i = 0; i < el::NUM; ++i) {
    const char* m = elementi[i].modello;
    s.voce[i] = preparaScritto(*m == '\n' ? m + 1 : m, FINE_RIGA);
  }
  return s;
}

const Scritti& scrittiSenzaPrimaRiga() {
  static const Scritti s = preparaSenzaPrimaRiga();
  return s;
}

}  // namespace

const TabellaScritta& tabellaScritta() {
  static const TabellaScritta t = preparaTabella(false, FINE_RIGA);
  return t;
}

const TabellaScritta& tabellaScrittaUtf8() {
  static const TabellaScritta t = preparaTabella(true, FINE_RIGA);
  return t;
}

const TabellaScritta& tabellaScrittaRigheSemplici() {
  static const TabellaScritta t = preparaTabella(false, "\n");
  return t;
}

const Scritti& scritti() {
  static const Scritti s = preparaScritti(FINE_RIGA);
  return s;
}

const Scritti& scrittiRigheSemplici() {
  static const Scritti s = preparaScritti("\n");
  return s;
}

void ConfrontoEsistente::confronta(const char* t, size_t n) {
  if (!f_) return;
  if (!pezzo_) {
    letti_ = std::make_unique_for_overwrite<char[]>(PEZZO);
    pezzo_ = letti_.get();
  }
  while (n != 0 && stessi_) {
    // The old file is read in pieces of its own size, whatever the sizes of
    // the writes: each piece one read of the system, straight into place.
    if (usati_ == nLetti_) {
      nLetti_ = std::fread(pezzo_, 1, PEZZO, f_);
      usati_ = 0;
      if (nLetti_ == 0) {
        stessi_ = false;  // the old file ends first
        break;
      }
    }
    const size_t k = std::min(n, nLetti_ - usati_);
    stessi_ = std::memcmp(pezzo_ + usati_, t, k) == 0;
    usati_ += k;
    t += k;
    n -= k;
  }
}

bool ConfrontoEsistente::uguale() {
  return f_ && stessi_ && usati_ == nLetti_ && std::fgetc(f_) == EOF && !std::ferror(f_);
}

void UscitaFile::scrivi(const char* t, size_t n) {
  if (errore_ || n == 0) return;
  confronto_.confronta(t, n);
  errno = 0;
  if (std::fwrite(t, 1, n, f_) != n) {
    errore_ = true;
    errno_ = errno;
  }
}

void Penna::svuota() {
  const size_t n = static_cast<size_t>(w_ - buf_);
  svuotati_ += n;
  if (s_) s_->append(buf_, n);
  else if (uscita_.aperta()) uscita_.scrivi(buf_, n);
  w_ = buf_;
}

void Penna::faiSpazio() {
  const size_t n = static_cast<size_t>(w_ - buf_);
  if (!uscita_.aperta() || n < pezzo_) return svuota();
  svuotati_ += pezzo_;
  uscita_.scrivi(buf_, pezzo_);
  w_ = dopoIlPezzo(buf_, pezzo_, w_);
}

// Does not check for room: the caller reserves it with spazio() beforehand.
const char* Penna::finoAlSegnaposto(const char* t) {
  for (; *t && *t != SEGNAPOSTO; ++t) {
    if (*t == '\n') {
      for (const char* r = fineRiga_; *r; ++r) *w_++ = *r;
    } else {
      *w_++ = *t;
    }
  }
  return t;
}

void Penna::hex4(uint32_t v) {
  char cifre[8];
  int n = 0;
  // Digits come out lowest first and are then written in reverse: 0x1A gives "001A", 0x12345 gives
  // "12345".
  do {
    cifre[n++] = HEX[v & 15];
    v >>= 4;
  } while (v != 0 || n < 4);
  while (n > 0) *w_++ = cifre[--n];
}

void Penna::numerato(const char* modello, const uint8_t* tipo, uint32_t numero) {
  spazio(MARGINE);
  const char* t = finoAlSegnaposto(modello);
  if (tipo) {
    hex2(*tipo);
    t = finoAlSegnaposto(t + 1);
  }
  hex4(numero);
  // Skips the number's two placeholders, which hex4 has already filled with four or more digits.
  finoAlSegnaposto(t + 2);
}

namespace {

std::string senzaFineRiga(std::string_view s) {
  const std::string_view fine = FINE_RIGA;
  return std::string(s.starts_with(fine) ? s.substr(fine.size()) : s);
}

}  // namespace

static_assert(sizeof Scritto::t <= Penna::MARGINE);

char* scriviTestoElemento(char* w, int elemento, const uint8_t* operandi) {
  // The prepared template, its placeholders filled as Penna::comando fills them.
  const Scritto& m = scrittiSenzaPrimaRiga().voce[elemento];
  std::memcpy(w, m.t, sizeof m.t);
  for (int i = 0; i < m.nSegnaposti; ++i) std::memcpy(w + m.segnaposto[i], COPPIE_HEX.c[operandi[i]], 2);
  return w + m.n;
}

std::string testoElemento(int elemento, const uint8_t* operandi) {
  char t[sizeof Scritto::t];
  return std::string(t, scriviTestoElemento(t, elemento, operandi));
}

std::string testoNumerato(int elemento, uint8_t tipo, uint32_t numero) {
  if (numero <= 0xFFFF) {
    // Type 0x10 and number 0x0123 become operands 10, 01, 23, shown as "10" and "0123".
    const uint8_t operandi[3] = {tipo, static_cast<uint8_t>(numero >> 8), static_cast<uint8_t>(numero)};
    return testoElemento(elemento, operandi);
  }
  std::string s;
  {
    // The inner scope destroys the pen, which flushes its buffer into s; until then s is still
    // empty.
    Penna p(s);
    p.numerato(scritti().voce[elemento], elementi[elemento].modello, tipo, numero);
  }
  return senzaFineRiga(s);
}

char* scriviTestoNumerato(char* w, int elemento, uint8_t tipo, uint32_t numero) {
  if (numero <= 0xFFFF) {
    const uint8_t operandi[3] = {tipo, static_cast<uint8_t>(numero >> 8), static_cast<uint8_t>(numero)};
    return scriviTestoElemento(w, elemento, operandi);
  }
  const std::string t = testoNumerato(elemento, tipo, numero);
  std::memcpy(w, t.data(), t.size());
  return w + t.size();
}

void testoLog(std::string& s, const char* t) {
  for (; *t; ++t) {
    if (*t == '\n') s += FINE_RIGA;
    else s += *t;
  }
}

void hex2(std::string& s, uint8_t b) {
  s += HEX[b >> 4];
  s += HEX[b & 15];
}

}  // namespace vl2dump
