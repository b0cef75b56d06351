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
#include "dump/dumpa.h"
#include "dump/scrittura.h"
#include "formato/sintassi_po.h"
#include "comune/versione.h"
#include "inserimento/documento.h"
#include "po/unita.h"

namespace vl2dump {

std::string legameBlocco(const BloccoTesto& blocco) {
  constexpr uint64_t PRIMO = 0x100000001b3u;
  uint64_t h = 0xcbf29ce484222325u;
  const uint8_t* b = blocco.inizio();
  const uint8_t* const fine = b + blocco.dim();
  // Eight bytes a turn of the loop: each byte still goes into the hash on
  // its own and in order, only the loop's own count is paid once for eight.
  for (; fine - b >= 8; b += 8) {
    h = (h ^ b[0]) * PRIMO;
    h = (h ^ b[1]) * PRIMO;
    h = (h ^ b[2]) * PRIMO;
    h = (h ^ b[3]) * PRIMO;
    h = (h ^ b[4]) * PRIMO;
    h = (h ^ b[5]) * PRIMO;
    h = (h ^ b[6]) * PRIMO;
    h = (h ^ b[7]) * PRIMO;
  }
  for (; b != fine; ++b) h = (h ^ *b) * PRIMO;
  char s[40];
  std::snprintf(s, sizeof s, "%lu %016" PRIx64, static_cast<unsigned long>(blocco.dim()), h);
  return s;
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
class PennaPo {
 public:
  explicit PennaPo(std::string& s) : s_(&s) {}
  // To the stream `f`; with `esistente`, every byte written is compared with
  // that file's, read alongside (see uguale).
  explicit PennaPo(FILE* f, FILE* esistente = nullptr) : f_(f), confronto_(esistente) {}
  PennaPo(const PennaPo&) = delete;
  PennaPo& operator=(const PennaPo&) = delete;

  // Bytes as they are.
  void testo(std::string_view t) {
    if (t.size() > libero()) {
      svuota();
      if (t.size() > sizeof buf_) return emetti(t);
    }
    w_ = copiaIn(w_, t);
  }
  // A blank line and the entry `v`: the entries of a file are written as
  // scriviFilePo writes them, a blank line between two.
  void voce(const VoceVistaPo& v) {
    const size_t n = somma(misuraVoceVistaPo(v), 1);
    if (n > libero()) {
      svuota();
      if (n > sizeof buf_) {
        // An entry larger than the buffer (a text of thousands of bytes) is
        // made on its own.
        const auto grande = std::make_unique_for_overwrite<char[]>(n);
        char* w = grande.get();
        *w++ = '\n';
        w = scriviVoceVistaPo(w, v);
        return emetti(std::string_view(grande.get(), static_cast<size_t>(w - grande.get())));
      }
    }
    *w_++ = '\n';
    w_ = scriviVoceVistaPo(w_, v);
  }
  // What is staged goes out.
  void svuota() {
    emetti(std::string_view(buf_, static_cast<size_t>(w_ - buf_)));
    w_ = buf_;
  }
  // A write to the stream fell short: nothing more is written, and the
  // errno of that write is kept.
  bool errore() const { return errore_; }
  int errnoErrore() const { return errno_; }
  // Once all is out: the file compared holds exactly the bytes written.
  bool uguale() { return confronto_.uguale(); }

 private:
  size_t libero() const { return static_cast<size_t>(buf_ + sizeof buf_ - w_); }
  void emetti(std::string_view t) {
    if (s_) {
      s_->append(t);
    } else if (!errore_ && !t.empty()) {
      confronto_.confronta(t.data(), t.size());
      errno = 0;
      if (std::fwrite(t.data(), 1, t.size(), f_) != t.size()) {
        errore_ = true;
        errno_ = errno;
      }
    }
  }

  std::string* s_ = nullptr;
  FILE* f_ = nullptr;
  bool errore_ = false;
  int errno_ = 0;
  ConfrontoEsistente confronto_;
  char buf_[1 << 16];
  char* w_ = buf_;
};

// The header: the fields msgfmt -c asks for, with the values a new template
// has until the team fills them in, but the language: an empty one stops
// Babel (and pybabel, and the tools built on it), and the game's translators
// write Italian.
void scriviIntestazione(PennaPo& penna, const BloccoTesto& blocco, std::string_view nomeDati) {
  const std::string legame = legameBlocco(blocco);
  penna.testo(scriviVocePo(intestazionePo({{"Project-Id-Version", "Velmora 2 " + std::string(nomeDati)},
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
                                           std::string(CAMPO_LEGAME) + ": " + legame})));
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

// The entries of the units as the walk cuts them, their context written
// straight from the data file's bytes.
class EsportazioneUnita final : public DestinazioneUnita {
 public:
  explicit EsportazioneUnita(VociUnita& voci) : voci_(voci) {}

  void unita(const UnitaVista& u) override {
    // Room for the portrait, and for each jump and the element before it,
    // an element as the document writes it (at most Penna::MARGINE bytes)
    // after its words; jumps so many that their room would not fit in a
    // size are memory no run has.
    constexpr size_t PER_COMMENTO = Penna::MARGINE + 32;
    if (u.salti.size() >= SIZE_MAX / PER_COMMENTO - 1) throw std::bad_alloc();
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
  VociUnita& voci_;
};

// The PO file of a walk of the block, through `penna`.
void esportaDalPercorso(PennaPo& penna, const BloccoTesto& blocco, std::string_view nomeDati,
                        std::string_view nomeDocumento, std::string& log, std::vector<uint8_t>* sconosciuti) {
  scriviIntestazione(penna, blocco, nomeDati);
  VociUnita voci(penna, nomeDocumento);
  EsportazioneUnita esportazione(voci);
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
  PennaPo penna(po, esistente);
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
  scriviIntestazione(penna, blocco, nomeDati);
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
