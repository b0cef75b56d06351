#include "po/esporta.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "comune/decimale.h"
#include "comune/testo.h"
#include "comune/versione.h"
#include "dump/dumpa.h"
#include "dump/scrittura.h"
#include "formato/sintassi_po.h"
#include "inserimento/documento.h"
#include "piattaforma/memoria.h"
#include "po/unita.h"

namespace vl2dump {

std::string legameBlocco(const BloccoTesto& blocco) {
  HashBlocco h(blocco);
  return testoLegame(blocco.dim(), h.valore());
}

LegamiPo legamiDelFile(const FilePo& file) {
  LegamiPo l;
  l.campo = campoIntestazionePo(file, CAMPO_LEGAME);
  const auto it = std::find_if(file.voci.begin(), file.voci.end(), [](const VocePo& v) { return v.intestazione(); });
  if (it == file.voci.end()) return l;
  // The two words after the field's name: its size and its hash, whatever
  // the comment has around them. Babel wraps a long comment line, perhaps
  // right there: the lines are read as one.
  std::string commento;
  for (const std::string& c : it->commenti) commento.append(c).append(" ");
  const std::string nome = std::string(CAMPO_LEGAME) + ":";
  const size_t p = commento.find(nome);
  if (p == std::string::npos) return l;
  std::string_view resto = std::string_view(commento).substr(p + nome.size());
  const auto parola = [&resto] {
    while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
    size_t n = 0;
    while (n < resto.size() && std::isalnum(static_cast<unsigned char>(resto[n]))) ++n;
    const std::string_view w = resto.substr(0, n);
    resto.remove_prefix(n);
    return w;
  };
  const std::string_view dim = parola(), hash = parola();
  if (!dim.empty() && !hash.empty()) l.commento = std::string(dim) + " " + std::string(hash);
  return l;
}

std::string documentoDelBlocco(const BloccoTesto& blocco, std::string* log, std::vector<uint8_t>* sconosciuti) {
  std::string documento, testoLog;
  // A dump into memory cannot fail.
  (void)VLM2_dumpaBlocco(blocco, documento, testoLog, {}, sconosciuti);
  if (log) *log = std::move(testoLog);
  VLM2_normalizzaFineRiga(documento);
  return documento;
}

namespace {

// The PO file as it is made, through one staging buffer, into a string or
// straight to the PO file's stream (as the document's Penna writes the
// document): a whole game's PO file is never held in memory.
//
// To a file the buffer goes out in whole pieces (the last one excepted),
// each at an offset a multiple of the piece's size: an entry that runs past
// a piece's end is written whole into the room after it, and what lies past
// the end moves to the start once the piece is out. The system keeps a file
// written in large aligned pieces in large blocks of its cache, which costs
// it far less per byte than pieces of 4 KiB (the stream's own buffer would
// cut every write in two: the stream writes unbuffered). A piece is about
// the size of the PO file of its text block, up to 1 MiB: a large one on
// large pages (memoria: one fault), a small one from the heap, where a
// folder run's next file finds it already touched.
class PennaPo {
 public:
  explicit PennaPo(std::string& s) : s_(&s), pezzo_(PEZZO_MINIMO), memoria_(memoria(pezzo_ + MARGINE)) {
    buf_ = reinterpret_cast<char*>(memoria_.get());
    w_ = buf_;
  }
  // To the stream `f`, for the PO file of a block of `dimBlocco` bytes; with
  // `esistente`, every byte written is compared with that file's, read
  // alongside (see uguale).
  PennaPo(FILE* f, FILE* esistente, size_t dimBlocco)
      : uscita_(f, esistente), pezzo_(pezzoPer(dimBlocco)), memoria_(memoria(pezzo_ + MARGINE)) {
    buf_ = reinterpret_cast<char*>(memoria_.get());
    w_ = buf_;
    // Before any byte goes through either stream: each piece is then one
    // call of the system, read or written straight from its buffer.
    std::setvbuf(f, nullptr, _IONBF, 0);
    if (esistente) std::setvbuf(esistente, nullptr, _IONBF, 0);
  }
  PennaPo(const PennaPo&) = delete;
  PennaPo& operator=(const PennaPo&) = delete;

  // Bytes as they are.
  void testo(std::string_view t) {
    while (!t.empty()) {
      const size_t n = std::min(t.size(), static_cast<size_t>(buf_ + pezzo_ - w_));
      w_ = copiaIn(w_, t.substr(0, n));
      t.remove_prefix(n);
      if (w_ == buf_ + pezzo_) pieno();
    }
  }
  // A blank line and the entry `v`: the entries of a file are written as
  // scriviFilePo writes them, a blank line between two.
  void voce(const VoceVistaPo& v) {
    const size_t n = somma(misuraVoceVistaPo(v), 1);
    if (n > MARGINE) {
      // An entry larger than the room past the piece (a text of thousands
      // of bytes) is made on its own.
      const auto grande = std::make_unique_for_overwrite<char[]>(n);
      char* w = grande.get();
      *w++ = '\n';
      w = scriviVoceVistaPo(w, v);
      return testo(std::string_view(grande.get(), static_cast<size_t>(w - grande.get())));
    }
    // The room past the piece holds it: w_ is always before the piece's end.
    char* w = w_;
    *w++ = '\n';
    avanza(scriviVoceVistaPo(w, v));
  }
  // The most an entry written into the buffer takes; a larger one is made
  // on its own.
  static constexpr size_t MARGINE = size_t{1} << 16;
  // Where an entry of at most MARGINE bytes is written in place (there is
  // always that much room), and, once it is, where it stopped.
  char* cursore() const { return w_; }
  void avanza(char* w) {
    w_ = w;
    if (w_ >= buf_ + pezzo_) pieno();
  }
  // The text block's hash, which the header written first shows at `posti`
  // (its digits, sixteen for each time it shows), is known only once the
  // first piece goes out: meanwhile the header holds other digits, and
  // `hash` is made a few bytes at a time (see EsportazioneUnita).
  void hashInSospeso(HashBlocco& hash, std::vector<size_t> posti) {
    hash_ = &hash;
    posti_ = std::move(posti);
  }
  // What is staged goes out.
  void svuota() {
    primaDiEmettere();
    emetti(std::string_view(buf_, static_cast<size_t>(w_ - buf_)));
    w_ = buf_;
  }
  // A write to the stream fell short: nothing more is written, and the
  // errno of that write is kept.
  bool errore() const { return uscita_.errore(); }
  int errnoErrore() const { return uscita_.errnoErrore(); }
  // Once all is out: the file compared holds exactly the bytes written.
  bool uguale() { return uscita_.uguale(); }

 private:
  // The pieces: to a file, large enough that the system's work per byte
  // falls; to a string, what the cache holds.
  static constexpr size_t PEZZO_MINIMO = size_t{1} << 16, PEZZO_MASSIMO = size_t{1} << 20;
  // A PO file takes from a few times to some twenty-six times the bytes of
  // its text block: the power of two from four times them, within the two.
  static size_t pezzoPer(size_t dimBlocco) {
    size_t n = PEZZO_MINIMO;
    while (n < PEZZO_MASSIMO && n / 4 < dimBlocco) n *= 2;
    return n;
  }

  // The piece is full, and perhaps more: it goes out, the rest moves to the
  // start.
  void pieno() {
    primaDiEmettere();
    emetti(std::string_view(buf_, pezzo_));
    w_ = dopoIlPezzo(buf_, pezzo_, w_);
  }
  // The hash's digits, before the piece that holds them goes out.
  void primaDiEmettere() {
    if (!hash_) return;
    const uint64_t h = hash_->valore();
    for (size_t i = 0; i < posti_.size(); ++i) buf_[posti_[i]] = "0123456789abcdef"[h >> (60 - 4 * (i % 16)) & 15];
    hash_ = nullptr;
  }
  void emetti(std::string_view t) {
    if (s_) s_->append(t);
    else uscita_.scrivi(t.data(), t.size());
  }

  std::string* s_ = nullptr;
  UscitaFile uscita_;
  const size_t pezzo_;
  const Memoria memoria_;  // a piece and the room past it
  char* buf_;
  char* w_;
  HashBlocco* hash_ = nullptr;  // the hash the header waits for, if any
  std::vector<size_t> posti_;
};

// The header: the fields msgfmt -c asks for, with the values a new template
// has until the team fills them in, but the language: an empty one stops
// Babel (and pybabel, and the tools built on it), and the game's translators
// write Italian.
std::string intestazione(std::string_view nomeDati, const std::string& legame) {
  return scriviVocePo(intestazionePo({{"Project-Id-Version", "Velmora 2 " + std::string(nomeDati)},
                                      {"PO-Revision-Date", "YEAR-MO-DA HO:MI+ZONE"},
                                      {"Last-Translator", "FULL NAME <EMAIL@ADDRESS>"},
                                      {"Language-Team", "LANGUAGE <LL@li.org>"},
                                      {"Language", "it"},
                                      {"MIME-Version", "1.0"},
                                      {"Content-Type", "text/plain; charset=UTF-8"},
                                      {"Content-Transfer-Encoding", "8bit"},
                                      {"X-Generator", "VL2dump " VL2DUMP_VERSIONE},
                                      {std::string(CAMPO_LEGAME), legame}},
                                     {"Testo di " + std::string(nomeDati) + " da tradurre (estratto con VL2dump). " +
                                      std::string(CAMPO_LEGAME) + ": " + legame}));
}

// The header, first in the file: its tie's hash digits are filled in when
// the first piece goes out (PennaPo::hashInSospeso). They are the bytes that
// two headers with other digits of the hash tell apart, sixteen each time
// the tie shows.
void scriviIntestazione(PennaPo& penna, const BloccoTesto& blocco, std::string_view nomeDati, HashBlocco& hash) {
  const std::string zeri = intestazione(nomeDati, testoLegame(blocco.dim(), 0)),
                    uni = intestazione(nomeDati, testoLegame(blocco.dim(), 0x1111111111111111u));
  std::vector<size_t> posti;
  for (size_t i = 0; i < zeri.size() && zeri.size() == uni.size(); ++i)
    if (zeri[i] != uni[i]) posti.push_back(i);
  if (zeri.size() != uni.size() || posti.empty() || posti.size() % 16 != 0 || zeri.size() >= PennaPo::MARGINE) {
    // Never so, but then the hash at once.
    penna.testo(intestazione(nomeDati, testoLegame(blocco.dim(), hash.valore())));
    return;
  }
  penna.testo(zeri);
  penna.hashInSospeso(hash, std::move(posti));
}

// The entry of each unit (see unita.h): its "#." comments (the portrait, the
// jumps that land there, the element before it, its length), its reference
// to the document's line, the flag no-wrap, its key, its text and an empty
// msgstr. The comments and the reference are composed in one buffer, which
// keeps its room from one entry to the next, and the entry is written from
// views of them.
class VociUnita {
 public:
  VociUnita(PennaPo& penna, std::string_view nomeDocumento)
      : penna_(penna), prefisso_(nomeDocumento.size() + 1),
        riferimento_(std::make_unique_for_overwrite<char[]>(somma(prefisso_, Decimale::POSTI))) {
    // The reference is the document's name, ':' and the line: the name is
    // written once, the line into the room after it for every entry.
    copiaIn(riferimento_.get(), nomeDocumento)[0] = ':';
    v_.flag = "no-wrap";
    v_.conMsgctxt = true;
  }

  // A new entry, whose comments before its length take at most n bytes.
  void nuova(size_t n) {
    // The length's comment: its words and a number.
    n = somma(n, 64);
    if (n > capacita_) {
      buf_ = std::make_unique_for_overwrite<char[]>(n);
      capacita_ = n;
    }
    w_ = buf_.get();
    estratti_.clear();
  }
  // A comment: `prefisso`, then what `scrivi` writes at the pointer it is
  // given (returning where it stopped).
  template <class F>
  void commentoDa(std::string_view prefisso, F scrivi) {
    char* const a = w_;
    w_ = scrivi(copiaIn(w_, prefisso));
    estratti_.emplace_back(a, static_cast<size_t>(w_ - a));
  }
  void commento(std::string_view prefisso, std::string_view t) {
    commentoDa(prefisso, [t](char* w) { return copiaIn(w, t); });
  }
  // The length's comment, the rest of the entry, and the entry written.
  void scrivi(std::string_view chiave, size_t riga, std::string_view testo, uint32_t byte) {
    commentoDa("lunghezza originale: ", [byte](char* w) { return copiaIn(scriviDecimale(w, byte), " byte"); });
    // The lines of the entries grow by a few from one to the next.
    riga_.porta(riga);
    std::memcpy(riferimento_.get() + prefisso_, riga_.cifre(), Decimale::POSTI);
    v_.estratti = estratti_;
    v_.riferimento = std::string_view(riferimento_.get(), prefisso_ + riga_.testo().size());
    v_.msgctxt = chiave;
    v_.msgid = testo;
    penna_.voce(v_);
  }

 private:
  PennaPo& penna_;
  const size_t prefisso_;                  // the document's name and ':'
  const std::unique_ptr<char[]> riferimento_;  // those, and room for the line's number
  Decimale riga_;                              // the line of the last entry
  std::unique_ptr<char[]> buf_;
  size_t capacita_ = 0;
  char* w_ = nullptr;
  std::vector<std::string_view> estratti_;
  VoceVistaPo v_;  // the entry, filled again for every unit
};

// A line of a comment, its words and what follows them laid out once.
struct RigaFissa {
  char t[64];
  uint8_t n;
};
constexpr RigaFissa rigaFissa(std::string_view t) {
  RigaFissa r{};
  for (size_t i = 0; i < t.size(); ++i) r.t[i] = t[i];
  r.n = static_cast<uint8_t>(t.size());
  return r;
}
// The jump's comment with a ref element of a number of four digits, its
// type's two digits at 35 and its number's at 44 and 46.
constexpr RigaFissa SALTO = rigaFissa("#. qui arriva un salto: <ref type=\"00\" num=\"0000\"/>\n");
constexpr size_t SALTO_TIPO = 35, SALTO_NUMERO = 44;
static_assert(SALTO.t[SALTO_TIPO - 1] == '"' && SALTO.t[SALTO_NUMERO - 1] == '"' && SALTO.t[SALTO_NUMERO + 4] == '"');
// The comment of a ptr element before the unit, the same way.
constexpr RigaFissa DOPO_PTR = rigaFissa("#. dopo <ptr type=\"00\" num=\"0000\"/>\n");
constexpr size_t DOPO_PTR_TIPO = 19, DOPO_PTR_NUMERO = 28;
static_assert(DOPO_PTR.t[DOPO_PTR_TIPO - 1] == '"' && DOPO_PTR.t[DOPO_PTR_NUMERO - 1] == '"' &&
              DOPO_PTR.t[DOPO_PTR_NUMERO + 4] == '"');

// A short text (a key, a file's name) copied as two words that overlap
// rather than through a call.
inline char* copiaBreve(char* w, std::string_view t) {
  const char* p = t.data();
  const size_t n = t.size();
  if (n > 16) return copiaIn(w, t);
  if (n >= 8) {
    std::memcpy(w, p, 8);
    std::memcpy(w + n - 8, p + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(w, p, 4);
    std::memcpy(w + n - 4, p + n - 4, 4);
  } else {
    for (size_t i = 0; i < n; ++i) w[i] = p[i];
  }
  return w + n;
}

// The entries of the units as the walk cuts them, their context written
// straight from the data file's bytes. An entry is written in place in the
// PO file's buffer, as scriviVoceVistaPo writes the entry its views stand
// for: its comments, its reference and its key hold no line end and nothing
// to escape (elements, hexadecimal and decimal digits), only its text goes
// through the writer of strings. A document's name with a line end in it
// (a comment line each), and an entry larger than the room in the buffer,
// go through the views (VociUnita).
class EsportazioneUnita final : public DestinazioneUnita {
 public:
  EsportazioneUnita(PennaPo& penna, VociUnita& voci, std::string_view nomeDocumento, HashBlocco& hash)
      : penna_(penna),
        voci_(voci),
        hash_(hash),
        nome_(nomeDocumento),
        diretta_(nomeDocumento.find_first_of("\r\n") == std::string_view::npos) {}

  void unita(const UnitaVista& u) override {
    // The block's hash goes on by a few bytes with every entry: its chain of
    // multiplications runs beside the entry's own work (the processor
    // overlaps the two) rather than alone before the first entry.
    hash_.avanza(PASSO_HASH);
    // Room for the portrait, and for each jump and the element before it,
    // an element as the document writes it (at most Penna::MARGINE bytes)
    // after its words; jumps so many that their room would not fit in a
    // size are memory no run has.
    constexpr size_t PER_COMMENTO = Penna::MARGINE + 32;
    if (u.salti.size() >= SIZE_MAX / PER_COMMENTO - 1) throw std::bad_alloc();
    if (diretta_ && u.salti.size() < PennaPo::MARGINE / PER_COMMENTO && u.testo.size() < PennaPo::MARGINE / 8 &&
        u.chiave.size() < 64 && nome_.size() < PennaPo::MARGINE / 8) {
      // The room: the comments, the reference (the name, a line of 20
      // digits at most, their marks), the flag, the key, the text.
      const size_t n = (u.salti.size() + 3) * PER_COMMENTO + nome_.size() + 32 + 16 + u.chiave.size() + 16 +
                       massimoTestoStringaPo(u.testo.size()) + 16;
      if (n <= PennaPo::MARGINE) return penna_.avanza(scrivi(penna_.cursore(), u));
    }
    voci_.nuova(somma(64, (u.salti.size() + 1) * PER_COMMENTO));
    if (u.ritratto)
      voci_.commentoDa("ritratto ", [&u](char* w) {
        for (int i = 0; i < elementi[el::PORTRAIT].nOperandi; ++i) w = copiaIn(w, {COPPIE_HEX.c[u.ritratto[i]], 2});
        return w;
      });
    for (const SaltoPo& s : u.salti)
      voci_.commentoDa("qui arriva un salto: ",
                       [&s](char* w) { return scriviTestoNumerato(w, el::REF, s.tipo, s.numero); });
    if (u.prima >= 0)
      voci_.commentoDa("dopo ", [&u](char* w) {
        return u.prima == el::PTR ? scriviTestoNumerato(w, el::PTR, u.operandiPrima[0], u.numeroPrima)
                                  : scriviTestoElemento(w, u.prima, u.operandiPrima);
      });
    voci_.scrivi(u.chiave, u.riga, u.testo, u.byte);
  }

 private:
  // The entry at w, after the blank line before it; returns where it stopped.
  char* scrivi(char* w, const UnitaVista& u) {
    *w++ = '\n';
    if (u.ritratto) {
      static_assert(elementi[el::PORTRAIT].nOperandi == 2);
      w = copiaIn(w, "#. ritratto ");
      std::memcpy(w, COPPIE_HEX.c[u.ritratto[0]], 2);
      std::memcpy(w + 2, COPPIE_HEX.c[u.ritratto[1]], 2);
      w[4] = '\n';
      w += 5;
    }
    for (const SaltoPo& s : u.salti) {
      if (s.numero <= 0xFFFF) {
        std::memcpy(w, SALTO.t, sizeof SALTO.t);
        std::memcpy(w + SALTO_TIPO, COPPIE_HEX.c[s.tipo], 2);
        std::memcpy(w + SALTO_NUMERO, COPPIE_HEX.c[s.numero >> 8], 2);
        std::memcpy(w + SALTO_NUMERO + 2, COPPIE_HEX.c[s.numero & 0xFF], 2);
        w += SALTO.n;
      } else {
        w = scriviTestoNumerato(copiaIn(w, "#. qui arriva un salto: "), el::REF, s.tipo, s.numero);
        *w++ = '\n';
      }
    }
    if (u.prima == el::PTR && u.numeroPrima <= 0xFFFF) {
      std::memcpy(w, DOPO_PTR.t, sizeof DOPO_PTR.t);
      std::memcpy(w + DOPO_PTR_TIPO, COPPIE_HEX.c[u.operandiPrima[0]], 2);
      std::memcpy(w + DOPO_PTR_NUMERO, COPPIE_HEX.c[u.numeroPrima >> 8], 2);
      std::memcpy(w + DOPO_PTR_NUMERO + 2, COPPIE_HEX.c[u.numeroPrima & 0xFF], 2);
      w += DOPO_PTR.n;
    } else if (u.prima >= 0) {
      w = copiaIn(w, "#. dopo ");
      w = u.prima == el::PTR ? scriviTestoNumerato(w, el::PTR, u.operandiPrima[0], u.numeroPrima)
                             : scriviTestoElemento(w, u.prima, u.operandiPrima);
      *w++ = '\n';
    }
    w = copiaIn(scriviDecimale(copiaIn(w, "#. lunghezza originale: "), u.byte), " byte\n#: ");
    // The lines of the entries grow by a few from one to the next.
    w = copiaBreve(w, nome_);
    *w++ = ':';
    riga_.porta(u.riga);
    std::memcpy(w, riga_.cifre(), Decimale::POSTI);
    w += riga_.testo().size();
    w = copiaIn(w, "\n#, no-wrap\nmsgctxt \"");
    w = copiaBreve(w, u.chiave);
    w = copiaIn(w, "\"\nmsgid");
    if (u.senzaEscape) {
      // Nothing to escape, no line feed to fold: the string on its line as
      // it is.
      w = copiaIn(w, " \"");
      w = copiaIn(copiaBreve(w, u.testo), "\"\n");
    } else {
      w = scriviTestoStringaPo(w, u.testo);
    }
    return copiaIn(w, "msgstr \"\"\n");
  }

  PennaPo& penna_;
  VociUnita& voci_;
  HashBlocco& hash_;
  const std::string_view nome_;  // the document's
  const bool diretta_;           // entries written in place
  Decimale riga_;                // the line of the last entry written in place
};

// The PO file of a walk of the block, through `penna`.
void esportaDalPercorso(PennaPo& penna, const BloccoTesto& blocco, std::string_view nomeDati,
                        std::string_view nomeDocumento, std::string& log, std::vector<uint8_t>* sconosciuti) {
  HashBlocco hash(blocco);
  scriviIntestazione(penna, blocco, nomeDati, hash);
  VociUnita voci(penna, nomeDocumento);
  EsportazioneUnita esportazione(penna, voci, nomeDocumento, hash);
  percorriUnita(blocco, esportazione, log, sconosciuti);
  penna.svuota();
}

}  // namespace

std::string esportaPo(const BloccoTesto& blocco, std::string_view nomeDati, std::string_view nomeDocumento) {
  std::string po, log;
  PennaPo penna(po);
  esportaDalPercorso(penna, blocco, nomeDati, nomeDocumento, log, nullptr);
  return po;
}

bool esportaPoInFile(const BloccoTesto& blocco, std::string_view nomeDati, std::string_view nomeDocumento, FILE* po,
                     std::string& log, std::vector<uint8_t>& sconosciuti, FILE* esistente, bool* uguale) {
  PennaPo penna(po, esistente, blocco.dim());
  esportaDalPercorso(penna, blocco, nomeDati, nomeDocumento, log, &sconosciuti);
  if (penna.errore()) {
    errno = penna.errnoErrore();
    return false;
  }
  if (uguale) *uguale = penna.uguale();
  return true;
}

std::string esportaPo(const BloccoTesto& blocco, const std::vector<UnitaPo>& unita, std::string_view nomeDati,
                      std::string_view nomeDocumento) {
  // Room for all of it at once (growing the string would copy it): each
  // entry's comments and keywords, and its text twice, with room for escapes.
  size_t stima = 2048;
  for (const UnitaPo& u : unita) {
    stima += 256 + u.ritratto.size() + u.elementoPrima.size() + u.chiave.size() + u.testo.size() * 5 / 2;
    for (const std::string& s : u.salti) stima += 32 + s.size();
  }
  std::string po;
  po.reserve(stima);
  PennaPo penna(po);
  HashBlocco hash(blocco);
  scriviIntestazione(penna, blocco, nomeDati, hash);
  VociUnita voci(penna, nomeDocumento);
  for (const UnitaPo& u : unita) {
    size_t n = u.ritratto.size() + u.elementoPrima.size() + 64;
    for (const std::string& s : u.salti) n += s.size() + 32;
    voci.nuova(n);
    if (!u.ritratto.empty()) voci.commento("ritratto ", u.ritratto);
    for (const std::string& s : u.salti) voci.commento("qui arriva un salto: ", s);
    if (!u.elementoPrima.empty()) voci.commento("dopo ", u.elementoPrima);
    voci.scrivi(u.chiave, u.riga, u.testo, u.byte);
  }
  penna.svuota();
  return po;
}

}  // namespace vl2dump
