#pragma once
// Writing the dump document: the character texts and the element templates
// prepared once as the document stores them (line feeds as the stored
// line end, CR LF, see FINE_RIGA), and the pen that writes them
// through one staging buffer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "formato/elementi.h"

namespace vl2dump {

// The document text of one byte, padded so that it can be copied with one
// fixed-size move.
struct alignas(32) TestoByte {
  char t[16];
  uint8_t n;
};
struct TabellaScritta {
  TestoByte voce[256];
};
// The character table as stored: its Windows-1252 bytes as they are, or
// each turned into its character's UTF-8 bytes (the table's texts are at
// most a line end and seven characters, so they fit with either).
const TabellaScritta& tabellaScritta();
const TabellaScritta& tabellaScrittaUtf8();
// The Windows-1252 table with its line feeds kept single (OpzioniDump::righeSemplici).
const TabellaScritta& tabellaScrittaRigheSemplici();

// A template as the document stores it: line feeds already as the stored
// line end and every placeholder as two characters to be overwritten with the
// operand byte's digits. Written with one fixed-size move.
struct Scritto {
  char t[64];
  uint8_t n = 0;
  uint8_t nSegnaposti = 0;
  uint8_t segnaposto[8];  // offsets of the placeholders' first digits
};
// A template prepared for the line end `fineRiga`; at compile time too.
constexpr Scritto preparaScritto(const char* modello, const char* fineRiga) {
  Scritto s{};
  for (const char* c = modello; *c; ++c) {
    // Every template of the format is far shorter; a longer one would be a
    // change to the format that must come with a larger buffer here.
    // (At compile time, the call stops the build.)
    if (s.n + 8u > sizeof s.t || s.nSegnaposti == sizeof s.segnaposto) std::abort();
    if (*c == SEGNAPOSTO) {
      s.segnaposto[s.nSegnaposti++] = s.n;
      s.t[s.n++] = '0';
      s.t[s.n++] = '0';
    } else if (*c == '\n') {
      for (const char* r = fineRiga; *r; ++r) s.t[s.n++] = *r;
    } else {
      s.t[s.n++] = *c;
    }
  }
  return s;
}

// The ptr and ref elements as the document stores them and with single line
// feeds, known to the compiler: the two the dump writes for every pointer
// are then written with their offsets as constants (Penna::numeratoCorto).
inline constexpr Scritto SCRITTO_PTR = preparaScritto(elementi[el::PTR].modello, FINE_RIGA);
inline constexpr Scritto SCRITTO_REF = preparaScritto(elementi[el::REF].modello, FINE_RIGA);
inline constexpr Scritto SCRITTO_PTR_SEMPLICE = preparaScritto(elementi[el::PTR].modello, "\n");
inline constexpr Scritto SCRITTO_REF_SEMPLICE = preparaScritto(elementi[el::REF].modello, "\n");

// Every element, in the order of `elementi`, then the stanza start and end.
constexpr int SCRITTO_STANZA_INIZIO = el::NUM;
constexpr int SCRITTO_STANZA_FINE = el::NUM + 1;
struct Scritti {
  Scritto voce[el::NUM + 2];
};
const Scritti& scritti();
// The same with their line feeds kept single (OpzioniDump::righeSemplici).
const Scritti& scrittiRigheSemplici();

inline constexpr char HEX[] = "0123456789ABCDEF";

// The two digits of every byte value, as "%.2X" writes them.
struct CoppieHex {
  char c[256][2];
};
inline constexpr CoppieHex COPPIE_HEX = [] {
  CoppieHex t{};
  for (int b = 0; b < 256; ++b) {
    t.c[b][0] = HEX[b >> 4];
    t.c[b][1] = HEX[b & 15];
  }
  return t;
}();

// The bytes a writer sends to a new file compared with those of the file it
// will replace, read alongside a piece at a time: until the first that
// differ, or the old file's end. A dump over its own earlier dump (the usual
// case) then knows, once written, that the old file holds exactly the new
// bytes, and neither need be read again before the replacement (see
// fileDaNonSostituire). The pens of the document and of the PO file tell it
// every piece before they write it.
class ConfrontoEsistente {
 public:
  // Nothing to compare: uguale() is false.
  ConfrontoEsistente() = default;
  // With `pezzo`, room for PEZZO bytes, the old file is read there rather
  // than into a buffer of its own.
  explicit ConfrontoEsistente(FILE* esistente, char* pezzo = nullptr) : f_(esistente), pezzo_(pezzo) {}
  ConfrontoEsistente(const ConfrontoEsistente&) = delete;
  ConfrontoEsistente& operator=(const ConfrontoEsistente&) = delete;

  // The next `n` bytes written.
  void confronta(const char* t, size_t n);
  // Once every byte is written: the old file holds exactly those bytes, no
  // more.
  bool uguale();

  // The bytes of each read of the old file.
  static constexpr size_t PEZZO = size_t{1} << 16;

 private:
  FILE* f_ = nullptr;
  char* pezzo_ = nullptr;          // the piece of the old file read last
  bool stessi_ = true;             // the same bytes so far
  std::unique_ptr<char[]> letti_;  // its room, when none was given
  size_t nLetti_ = 0, usati_ = 0;  // its bytes, and those compared
};

// Where a pen's pieces go to a stream: each piece compared with the file it
// will replace (ConfrontoEsistente), then written in one call. A write that
// falls short stops the rest, and the errno of that write is kept.
class UscitaFile {
 public:
  UscitaFile() = default;
  // With `pezzo`, see ConfrontoEsistente.
  UscitaFile(FILE* f, FILE* esistente, char* pezzo = nullptr) : f_(f), confronto_(esistente, pezzo) {}

  bool aperta() const { return f_ != nullptr; }
  void scrivi(const char* t, size_t n);
  bool errore() const { return errore_; }
  int errnoErrore() const { return errno_; }
  // Once every piece is out: the file compared holds exactly those bytes.
  bool uguale() { return confronto_.uguale(); }

 private:
  FILE* f_ = nullptr;
  ConfrontoEsistente confronto_;
  bool errore_ = false;
  int errno_ = 0;
};

// A staging buffer `buf` whose first `pezzo` bytes have gone out: what was
// staged past them, up to `w`, moves to its start. Returns where staging
// goes on.
inline char* dopoIlPezzo(char* buf, size_t pezzo, char* w) {
  const size_t resto = static_cast<size_t>(w - (buf + pezzo));
  std::memmove(buf, buf + pezzo, resto);
  return buf + resto;
}

// Writes the document through one staging buffer, into a text buffer or
// straight to the document's stream: one append or write per buffer-full
// instead of one per character, and a stream never holds more than the buffer
// in memory. Line feeds of templates become the stored line end (or stay
// single, for the document the program keeps for itself: see fineRiga).
class Penna {
 public:
  explicit Penna(std::string& s) : s_(&s) {}
  // To the stream `f`; with `esistente`, every byte written is compared with
  // that file's (see uguale). With `spazio` (DIM_BUFFER bytes), the
  // pen stages there instead of in its own buffer; with `pezzo`, the old
  // file is read there (ConfrontoEsistente::PEZZO bytes).
  explicit Penna(FILE* f, FILE* esistente = nullptr, char* spazio = nullptr, char* pezzo = nullptr)
      : uscita_(f, esistente, pezzo), buf_(spazio ? spazio : proprio_), fine_(buf_ + DIM_BUFFER), w_(buf_) {}
  // A pen that keeps nothing: the walk runs for what it reports besides the
  // document (see TestimoneDump).
  Penna() = default;
  ~Penna() { svuota(); }
  Penna(const Penna&) = delete;
  Penna& operator=(const Penna&) = delete;

  // From now on, before anything is staged: the pen stages at `spazio`,
  // room for `pezzo` + 2 * MARGINE bytes, and a stream gets pieces of
  // `pezzo` bytes (a multiple of PEZZO).
  void stagiaIn(char* spazio, size_t pezzo) {
    buf_ = w_ = spazio;
    pezzo_ = pezzo;
    fine_ = spazio + pezzo + 2 * MARGINE;
  }
  // Room for k more characters (k at most MARGINE).
  void spazio(size_t k) {
    if (static_cast<size_t>(fine_ - w_) < k) faiSpazio();
  }
  // Everything staged goes out (at the document's end).
  void svuota();
  // Room for more: to a stream, the first piece staged (PEZZO bytes, or
  // those given to stagiaIn) goes out and the rest moves to the buffer's
  // start, so that every write but the last is one whole piece at a
  // multiple of its size in the file: writes of other
  // sizes, at other offsets, cost the system measurably more to take, write
  // back and free (the file's cache is then kept in smaller pieces, and
  // pages shared by two writes are written twice). Elsewhere everything goes.
  void faiSpazio();
  // The line end the pen writes for a template's line feed (FINE_RIGA
  // unless set; the prepared templates and texts carry their own).
  void fineRiga(const char* f) { fineRiga_ = f; }
  // A write to the stream fell short (nothing more is written), and its errno.
  bool errore() const { return uscita_.errore(); }
  int errnoErrore() const { return uscita_.errnoErrore(); }
  // Once all is out (svuota): the file compared holds exactly the bytes written.
  bool uguale() { return uscita_.uguale(); }
  // The bytes written since the pen was made.
  size_t posizione() const { return svuotati_ + static_cast<size_t>(w_ - buf_); }

  // Direct access for the loop that writes text runs, which keeps the write
  // position in a local (stores through a char pointer would otherwise make
  // the compiler reload it after every character).
  char* cursore() const { return w_; }
  const char* limite() const { return fine_; }
  void sposta(char* w) { w_ = w; }

  // Bytes written as they are (at most MARGINE).
  void grezzo(std::string_view t) {
    spazio(t.size());
    std::memcpy(w_, t.data(), t.size());
    w_ += t.size();
  }
  // A template up to its next placeholder (or its end); returns where it
  // stopped.
  const char* finoAlSegnaposto(const char* t);
  // A prepared template whose placeholders show the operand bytes.
  void comando(const Scritto& m, const uint8_t* operandi) {
    spazio(sizeof m.t);
    char* w = w_;
    std::memcpy(w, m.t, sizeof m.t);
    for (int i = 0; i < m.nSegnaposti; ++i) std::memcpy(w + m.segnaposto[i], COPPIE_HEX.c[operandi[i]], 2);
    w_ = w + m.n;
  }
  // The ptr and ref elements: their type, then the number in four digits,
  // which are its two bytes while it stays below 0x10000.
  // A short template (a ptr or ref element with its line end takes 30
  // characters) as its first 32 characters and its three placeholders,
  // written straight from the type and the number; the dump writes the two
  // of every pointer through numeratoCorto, the same with the template
  // known to the compiler.
  void numerato(const Scritto& m, const char* modello, uint8_t tipo, uint32_t numero) {
    if (numero > 0xFFFF || m.nSegnaposti != 3 || m.n > CORTO) [[unlikely]]
      return numeratoLungo(m, modello, tipo, numero);
    spazio(sizeof m.t);
    corto(w_, m, tipo, numero);
    w_ += m.n;
  }
  // numerato for a ptr or ref template known to the compiler (SCRITTO_PTR
  // and the others): short, with its three placeholders, written with its
  // offsets as constants.
  template <const Scritto& M>
  void numeratoCorto(const char* modello, uint8_t tipo, uint32_t numero) {
    static_assert(M.nSegnaposti == 3 && M.n <= CORTO);
    if (numero > 0xFFFF) [[unlikely]] return numerato(modello, &tipo, numero);
    spazio(sizeof M.t);
    corto<M>(w_, tipo, numero);
    w_ += M.n;
  }
  // The ref elements of one position: the pointers numbered from `da` to
  // `a` (at least one), their types in `tipi` by number, with the template
  // M as numeratoCorto. Most positions a pointer aims at have one or two:
  // the first two are written whether or not there is a second, and the
  // pen moves on by one element or two, so that no branch on their number
  // (as good as a coin toss) is taken for them.
  template <const Scritto& M>
  void riferimentiCorti(const char* modello, const uint32_t* da, const uint32_t* a, const uint8_t* tipi) {
    static_assert(M.nSegnaposti == 3 && M.n <= CORTO);
    // Numbers ascend: the last is the largest.
    if (a[-1] > 0xFFFF) [[unlikely]] {
      for (const uint32_t* n = da; n != a; ++n) numeratoCorto<M>(modello, tipi[*n], *n);
      return;
    }
    spazio(2 * CORTO);
    const bool due = a - da >= 2;
    char* w = w_;
    corto<M>(w, tipi[da[0]], da[0]);
    corto<M>(w + M.n, tipi[da[due]], da[due]);
    w_ = w + M.n * (size_t{1} + due);
    for (const uint32_t* n = da + 2; n < a; ++n) numeratoCorto<M>(modello, tipi[*n], *n);
  }
  // A template with one byte placeholder and then a four-digit number (ptr
  // and ref), or with only the number (the root start).
  void numerato(const char* modello, const uint8_t* tipo, uint32_t numero);
  // numerato's other cases, out of its way: a number past four digits, a
  // template that is not short.
  [[gnu::noinline]] void numeratoLungo(const Scritto& m, const char* modello, uint8_t tipo, uint32_t numero) {
    if (numero > 0xFFFF) return numerato(modello, &tipo, numero);
    const uint8_t operandi[3] = {tipo, static_cast<uint8_t>(numero >> 8), static_cast<uint8_t>(numero)};
    comando(m, operandi);
  }

  // More than the longest element with its line ends stored as CR LF.
  static constexpr size_t MARGINE = 128;
  // The bytes of each write to a stream, unless stagiaIn gives more.
  static constexpr size_t PEZZO = size_t{1} << 16;
  // The characters numerato copies of a short template.
  static constexpr size_t CORTO = 32;
  // The staging buffer: a piece, and room beyond it for what is written
  // before the pen next asks for room (faiSpazio then has a whole piece to
  // write).
  static constexpr size_t DIM_BUFFER = PEZZO + 2 * MARGINE;

 private:
  // A short ptr or ref template (numerato's) at `w`, with a number below
  // 0x10000: CORTO characters written, m.n of them the element.
  template <const Scritto& M>
  [[gnu::always_inline]] static void corto(char* w, uint8_t tipo, uint32_t numero) {
    corto(w, M, tipo, numero);
  }
  [[gnu::always_inline]] static void corto(char* w, const Scritto& m, uint8_t tipo, uint32_t numero) {
    std::memcpy(w, m.t, CORTO);
    std::memcpy(w + m.segnaposto[0], COPPIE_HEX.c[tipo], 2);
    std::memcpy(w + m.segnaposto[1], COPPIE_HEX.c[(numero >> 8) & 0xFF], 2);
    std::memcpy(w + m.segnaposto[2], COPPIE_HEX.c[numero & 0xFF], 2);
  }
  void hex2(uint8_t b) {
    *w_++ = HEX[b >> 4];
    *w_++ = HEX[b & 15];
  }
  // "%.4X": at least four digits.
  void hex4(uint32_t v);

  std::string* s_ = nullptr;
  UscitaFile uscita_;
  const char* fineRiga_ = FINE_RIGA;
  size_t svuotati_ = 0;
  // Its own staging buffer, unless it was given one: a
  // page of it is only touched when it is written to.
  char proprio_[DIM_BUFFER];
  size_t pezzo_ = PEZZO;
  char* buf_ = proprio_;
  char* fine_ = buf_ + DIM_BUFFER;  // the end of the staging buffer
  char* w_ = buf_;
};

// One element as the document writes it, without the line end before it
// ("<item num=\"0001\"/>"): a command's, from its operand bytes, and a ptr's
// or a ref's, from its type and number.
std::string testoElemento(int elemento, const uint8_t* operandi);
std::string testoNumerato(int elemento, uint8_t tipo, uint32_t numero);
// The same written at `w`, into room for Penna::MARGINE bytes; they return
// where they stopped.
char* scriviTestoElemento(char* w, int elemento, const uint8_t* operandi);
char* scriviTestoNumerato(char* w, int elemento, uint8_t tipo, uint32_t numero);

// Appends text to a buffer, turning each line feed into the platform's stored
// line end (the log).
void testoLog(std::string& s, const char* t);
void hex2(std::string& s, uint8_t b);

}  // namespace vl2dump
